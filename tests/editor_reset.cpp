/*
 * Zeroes the object arrays and puts counts, angles, view settings and history back, so that
 * nothing from an earlier run carries over.
 */
#include "tests/editor_reset.h"

#include <cstring>

#include "core/state.h"
#include "edit/history.h"

void ResetEditorState() {
  std::memset(DotObject, 0, sizeof DotObject);
  std::memset(Polygon, 0, sizeof Polygon);
  std::memset(PolygonOrderList, 0, sizeof PolygonOrderList);
  // Leaves no dot at all, not even the default one.
  NumOfDots = CurrentDot = NumOfPolygons = CurrentPolygon = 0;
  DotXAngle = DotYAngle = DotZAngle = 0;
  XRotation = YRotation = ZRotation = 0;
  Depth = 1024 * 65536;
  ViewMode = 2;
  InfoPanelOn = 1;
  DotsVisible = NumbersVisible = PolygonHighlighting = 0;
  CoarseMode = 0;
  UseMouse = 1;
  CalculationNeeded = 1;
  LightSource = {0, 0, 0};
  dotproduct = 0;
  MouseErase = {0, 0, 0, 0};
  time_to_quit = 0;
  ClearHistory();
}
