/*
 * Defines the globals the views draw from, with three resets of different reach. ResetEditorState
 * sets every variable here, NewObject starts a one-dot object but keeps the options, and both go
 * through ResetAngles, which also stops the spin.
 */
#include "state/state.h"

#include <cstring>

#include "render/colours.h"

DotTYPE DotObject[kMaxDots];
PolygonTYPE Polygon[kMaxPolygons];
int PolygonOrderList[kMaxPolygons];

int NumOfDots, CurrentDot, NumOfPolygons, CurrentPolygon;
int DotXAngle, DotYAngle, DotZAngle;
int XRotation, YRotation, ZRotation;
Fixedpoint Depth;
int ViewMode;
// The extern declaration in state.h gives these external linkage; without it a const here would be
// local to this file.
const int DotWindowTop = 1, DotWindowBottom = 238, DotWindowLeft = 1, DotWindowRight = 318;

int InfoPanelOn, DotsVisible, NumbersVisible, PolygonHighlighting, CoarseMode, UseMouse;

int CalculationNeeded;
LightSourceTYPE LightSource;
MouseEraseTYPE MouseErase;
int mx, my;
int time_to_quit;

// The one place the start values are written; start-up begins with it.
void ResetEditorState() {
  std::memset(DotObject, 0, sizeof DotObject);
  std::memset(Polygon, 0, sizeof Polygon);
  std::memset(PolygonOrderList, 0, sizeof PolygonOrderList);
  NumOfDots = CurrentDot = NumOfPolygons = CurrentPolygon = 0;
  ResetAngles();
  Depth = kDefaultDepth;
  ViewMode = kPolygonView;
  InfoPanelOn = 1;
  DotsVisible = NumbersVisible = PolygonHighlighting = 0;
  CoarseMode = 0;
  UseMouse = 1;
  CalculationNeeded = 1;
  LightSource = {0, 0, 0};
  MouseErase = {0, 0, 0};
  mx = my = 0;
  time_to_quit = 0;
}

void ResetAngles() {
  DotXAngle = 0;
  DotYAngle = 0;
  DotZAngle = 0;
  XRotation = 0;
  YRotation = 0;
  ZRotation = 0;
}

// Only slot 0 is set up. The array is not cleared, because DrawDots still needs the other slots'
// ex2 and ey2 to blacken the old object's pixels.
void NewObject() {
  ResetAngles();
  NumOfDots = 1;
  CurrentDot = 0;
  NumOfPolygons = 0;
  CurrentPolygon = 0;
  DotObject[0].ox = 0;
  DotObject[0].oy = 0;
  DotObject[0].oz = 0;
  DotObject[0].color = kCurrentDotColour;
  Polygon[0].Highlighted = 1;
  ViewMode = kDotView;
}
