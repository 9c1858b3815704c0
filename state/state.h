// The whole state of the editor: the object, the view, the options and the pipeline's
// working values, as plain globals; ResetEditorState gives them their start values. The
// state kept outside this module, and the one reset that clears all of it, are listed in
// ui/program_state.h.
#pragma once
#include <cstdint>

#include "geometry/fixedl.h"
#include "state/view.h"

constexpr int kMaxDots = 300;
constexpr int kMaxPolygons = 400;
constexpr int kMaxVertices = 25;

// The object: what the user edits, what undo keeps and what a .k10 file holds.

struct DotTYPE {
  Fixedpoint ox, oy, oz;  // object space, what the user edits
  Fixedpoint wx, wy, wz;  // after rotation
  int16_t sx, sy;         // screen position (16-bit, wraps)
  int16_t sz;             // integer part of wz - Depth: in front of the eye when -1 or less
  int16_t ex1, ey1;       // screen position one frame back
  int16_t ex2, ey2;       // two frames back: the pixel the dot view blackens on this page
  int color;              // its palette entry: the dot keys give the current dot kCurrentDotColour
};

struct PolygonTYPE {
  int NumOfVertices;                        // vertices in use, up to kMaxVertices
  int vertex[kMaxVertices];                 // dot numbers, in the order the outline runs
  int distance;                             // mean of its nearest and farthest sz: the sort key
  int visible;                              // 1 when it faces the eye this frame
  Fixedpoint normalox, normaloy, normaloz;  // unit normal in object space, 0 when no plane
  Fixedpoint normalwz;                      // its z after rotation, negative toward the eye
  int color;                                // its ramp: the 16 palette entries from 16 * color
  int shadedcolor;                          // the palette entry it is filled with this frame
  int Highlighted;                          // 1 drawn in kHighlightColour: the current polygon
};

struct LightSourceTYPE {
  Fixedpoint x, y, z;  // a unit vector, toward the light
};

struct MouseEraseTYPE {
  int x1, y1;  // where the cursor pixel stands
  int color1;  // the pixel it covers there, put back when the cursor moves
};

// Vertex indices are not checked when they are stored; every reader tests them with this.
inline bool IsDotSlot(int index) { return index >= 0 && index < kMaxDots; }

extern DotTYPE DotObject[kMaxDots];        // slots 0..NumOfDots-1 hold the object's dots
extern PolygonTYPE Polygon[kMaxPolygons];  // slots 0..NumOfPolygons-1 hold its polygons
extern int NumOfDots;                      // dots in use
extern int CurrentDot;                     // the dot the dot keys move and erase
extern int NumOfPolygons;                  // polygons in use
extern int CurrentPolygon;                 // the polygon the polygon keys revise

// The view: how the object is looked at, not part of it.

// The object's turn about each axis in half degrees, 0..719, and 1 where it spins by itself.
extern int DotXAngle, DotYAngle, DotZAngle;
extern int XRotation, YRotation, ZRotation;
// Depth: how far the object stands from the eye. ViewMode: 0 dots, 1 wireframes, 2 polygons.
extern Fixedpoint Depth;
extern int ViewMode;
// The part of the page the dot view draws in: the page less its one-pixel border.
extern const int DotWindowTop, DotWindowBottom, DotWindowLeft, DotWindowRight;

// The options: the Options menu's switches, each 1 for yes, kept for the whole run.

extern int InfoPanelOn;          // the info panel under the view
extern int DotsVisible;          // dots over the wireframe and polygon views
extern int NumbersVisible;       // dot numbers over those views
extern int PolygonHighlighting;  // the current polygon in its own colour
extern int CoarseMode;           // the other way round: 0 moves dots coarsely, anything else finely
extern int UseMouse;             // new polygons' vertices picked with the mouse, not typed

// The pipeline's working values, worked out again as the frames need them.

extern int PolygonOrderList[kMaxPolygons];  // polygon numbers, farthest first: the drawing order
// 1 when the polygon view must work out the normals again before it shades: set by the
// commands that change the object's shape, cleared at the end of every frame. Nothing else
// waits on it.
extern int CalculationNeeded;
extern LightSourceTYPE LightSource;  // set once at start-up

// The run.

extern int time_to_quit;  // 1 once Quit is chosen: the editor loop ends after that frame

// Picking with the mouse.

extern MouseEraseTYPE MouseErase;  // the cursor pixel, to put back what it covers
extern int mx, my;                 // the picking cursor, kept from one pick to the next

// Every global back to its start value: the state the program is loaded with.
void ResetEditorState();
void NewObject();
void ResetAngles();
