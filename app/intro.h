// The start-up intro that spins kob.k10 behind the title text.
#pragma once

void Intro();
