#include "edit/mousepick.h"

int InitMouse() { return 0; }
int ReadMouseButtons() { return 0; }
void ReadMousePosition(int* xrel, int* yrel) { *xrel = 0; *yrel = 0; }
int GetAVertex() { return 0; }
