// The options, view-mode and camera-view menus.
#pragma once

void ChangeOptions();
void ChangeViewMode();
void ChangeCameraView();
