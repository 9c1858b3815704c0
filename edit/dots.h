// Moving, selecting, creating and erasing dots.
#pragma once

void MoveDotUp();
void MoveDotDown();
void MoveDotLeft();
void MoveDotRight();
void MoveDotToward();
void MoveDotAway();
void SelectNextDot();
void SelectPreviousDot();
void CreateNewDot();
void EraseCurrentDot();
