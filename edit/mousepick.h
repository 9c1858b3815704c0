// Picking vertices with the mouse.
#pragma once

int InitMouse();
int ReadMouseButtons();
void ReadMousePosition(int* xrel, int* yrel);
int GetAVertex();
