// The start-up intro that spins kob.k10 behind the title text.
#pragma once

void Intro();
// Installs the object of file to spin as the intro does; false, with nothing changed, when
// the file is missing or refused.
bool StartIntroSpin(const char* file);
// One frame of the intro's spin, the installed object turned one step, drawn and flipped.
void DrawIntroFrame();
