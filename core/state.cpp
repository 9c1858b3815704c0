/*
 * Holds the edited object, the view settings and the mode flags as globals that the editing code
 * reads and writes directly. NewObject resets the counts, selections and angles together.
 */
#include "core/state.h"

DotTYPE DotObject[kMaxDots];
PolygonTYPE Polygon[kMaxPolygons];
int PolygonOrderList[kMaxPolygons];

int NumOfDots = 0, CurrentDot = 0, NumOfPolygons = 0, CurrentPolygon = 0;
int DotXAngle = 0, DotYAngle = 0, DotZAngle = 0;
int XRotation = 0, YRotation = 0, ZRotation = 0;
Fixedpoint Depth = 1024 * 65536;
int ViewMode = 2;
const int DotWindowTop = 1, DotWindowBottom = 238, DotWindowLeft = 1, DotWindowRight = 318;

int InfoPanelOn = 1, DotsVisible = 0, NumbersVisible = 0, PolygonHighlighting = 0;
int CoarseMode = 0, UseMouse = 1;

int CalculationNeeded = 1;
LightSourceTYPE LightSource = {0, 0, 0};
Fixedpoint dotproduct = 0;
MouseEraseTYPE MouseErase = {0, 0, 0, 0};
int time_to_quit = 0;

void ResetAngles() {
  DotXAngle = 0;
  DotYAngle = 0;
  DotZAngle = 0;
  XRotation = 0;
  YRotation = 0;
  ZRotation = 0;
}

void NewObject() {
  ResetAngles();
  // One dot at the origin remains, so CurrentDot 0 names a live record.
  NumOfDots = 1;
  CurrentDot = 0;
  NumOfPolygons = 0;
  CurrentPolygon = 0;
  DotObject[0].ox = 0;
  DotObject[0].oy = 0;
  DotObject[0].oz = 0;
  DotObject[0].color = 4;
  // Slot 0 carries the flag although the count is 0, because CurrentPolygon still points there.
  Polygon[0].Highlighted = 1;
  ViewMode = 0;
}
