// The help screen.
#pragma once

void ShowHelpScreen();
