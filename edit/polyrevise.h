// Recolouring, removing and selecting polygons; the numeric entry field.
#pragma once

void RevisePolygon();
void UndoCurrentPolygon();
void SelectNextPolygon();
void SelectPreviousPolygon();
int InputNumber(int screen_x, int screen_y);
