#include "ui/menus.h"

void ChangeOptions() {}
void ChangeViewMode() {}
void ChangeCameraView() {}
