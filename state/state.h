// The whole state of the editor: the object, the view, the options and the pipeline's
// working values, as plain globals; ResetEditorState gives them their start values.
#pragma once
#include <cstdint>

#include "geometry/fixedl.h"
#include "state/view.h"

constexpr int kMaxDots = 300;
constexpr int kMaxPolygons = 400;
constexpr int kMaxVertices = 25;

struct DotTYPE {
  Fixedpoint ox, oy, oz;  // object space, what the user edits
  Fixedpoint wx, wy, wz;  // after rotation
  int16_t sx, sy;         // screen position (16-bit, wraps)
  int16_t sz;             // integer part of wz - Depth
  int16_t ex1, ey1, ez1;  // screen position one frame back
  int16_t ex2, ey2, ez2;  // two frames back
  int color;
};

struct PolygonTYPE {
  int NumOfVertices;
  int vertex[kMaxVertices];
  int distance;
  int visible;
  Fixedpoint normalox, normaloy, normaloz;
  Fixedpoint normalwx, normalwy, normalwz;
  int color;
  int shadedcolor;
  int Highlighted;
};

struct LightSourceTYPE {
  Fixedpoint x, y, z;
};

struct MouseEraseTYPE {
  int x1, y1;
  int color;
  int color1;
};

// Vertex indices are not checked when they are stored; every reader tests them with this.
inline bool IsDotSlot(int index) { return index >= 0 && index < kMaxDots; }

extern DotTYPE DotObject[kMaxDots];
extern PolygonTYPE Polygon[kMaxPolygons];
extern int PolygonOrderList[kMaxPolygons];

extern int NumOfDots, CurrentDot, NumOfPolygons, CurrentPolygon;
extern int DotXAngle, DotYAngle, DotZAngle;
extern int XRotation, YRotation, ZRotation;
extern Fixedpoint Depth;
extern int ViewMode;
extern const int DotWindowTop, DotWindowBottom, DotWindowLeft, DotWindowRight;

extern int InfoPanelOn, DotsVisible, NumbersVisible, PolygonHighlighting, CoarseMode, UseMouse;

extern int CalculationNeeded;
extern LightSourceTYPE LightSource;
extern Fixedpoint dotproduct;
extern MouseEraseTYPE MouseErase;
extern int mx, my;  // the picking cursor, kept from one pick to the next
extern int time_to_quit;

// Every global back to its start value: the state the program is loaded with.
void ResetEditorState();
void NewObject();
void ResetAngles();
