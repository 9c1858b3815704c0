#include "edit/polycreate.h"

#include "edit/mousepick.h"
#include "edit/polyrevise.h"
#include "platform/dos/conio.h"
#include "platform/dos/xlib.h"
#include "render/colours.h"
#include "state/state.h"

namespace {

void ClearPromptLine() { x_rect_fill(1, 231, 320, 239, VisiblePageOffs, kBackgroundColour); }

void Prompt(const char* text) {
  x_bgprintf(2, 231, VisiblePageOffs, kFrameColour, kBackgroundColour, "%s", text);
}

// Rows 35..239 of both pages: the dot view never clears a page, so nothing of the dialog
// may stay behind on either.
void ClearDialogRows() {
  x_rect_fill(0, 35, 320, 240, HiddenPageOffs, kBackgroundColour);
  x_rect_fill(0, 35, 320, 240, VisiblePageOffs, kBackgroundColour);
}

// Asks until the count fits the vertex list. A count below 0 (typed past 32767, where the
// field wraps) asks for no vertex like 0 and is kept as 0, since a negative count would be
// saved into a file that no reader accepts.
int AskVertexCount() {
  for (;;) {
    ClearPromptLine();
    Prompt("How many vertices: ");
    const int count = InputNumber(154, 231);
    if (count < 0) return 0;
    if (count <= kMaxVertices) return count;
  }
}

// Asks until the number names a dot of the object.
int AskTypedVertex(int i) {
  for (;;) {
    ClearPromptLine();
    x_bgprintf(2, 231, VisiblePageOffs, kFrameColour, kBackgroundColour, "Vertex #%3i : ", i);
    const int vert = InputNumber(134, 231);
    if (vert >= 0 && vert < NumOfDots) return vert;
  }
}

}  // namespace

void CreateNewPolygon() {
  x_line(0, 230, 319, 230, kFrameColour, VisiblePageOffs);
  ClearPromptLine();

  if (NumOfPolygons >= kMaxPolygons) {
    Prompt("The object already has 400 polygons.");
    getch();
    ClearDialogRows();
    return;
  }

  Prompt("Create new polygon? [y/n] : ");
  const int answer = getche();
  if (answer != 'Y' && answer != 'y') {
    Prompt("                            ");
    ClearDialogRows();
    return;
  }

  Polygon[CurrentPolygon].Highlighted = 0;
  CurrentPolygon = NumOfPolygons;
  NumOfPolygons++;
  PolygonTYPE& polygon = Polygon[CurrentPolygon];

  polygon.NumOfVertices = AskVertexCount();

  // Without a mouse driver the pick cannot work, so the numbers are typed instead.
  const bool have_mouse = InitMouse() != 0;
  MouseErase.x1 = 0;
  MouseErase.y1 = 0;
  MouseErase.color1 = x_get_pix(0, 0, VisiblePageOffs);
  const bool by_mouse = UseMouse == 1 && have_mouse;

  for (int i = 0; i < polygon.NumOfVertices; i++) {
    int vert;
    if (by_mouse) {
      ClearPromptLine();
      x_bgprintf(2, 231, VisiblePageOffs, kFrameColour, kBackgroundColour, "Click on vertex #%3i : ", i);
      vert = GetAVertex();
    } else {
      vert = AskTypedVertex(i);
    }
    polygon.vertex[i] = vert;
  }

  RevisePolygon();
  polygon.Highlighted = 1;
  ClearDialogRows();
}
