#include "edit/polyrevise.h"

void RevisePolygon() {}
void UndoCurrentPolygon() {}
void SelectNextPolygon() {}
void SelectPreviousPolygon() {}
int InputNumber(int, int) { return 0; }
