/*
 * Asks the option, view-mode and camera-view questions on the text screen and writes the answers
 * straight into the global settings. Each menu switches to text mode, reads single keys without
 * waiting for Enter, and ends by entering the graphics screen again. There is no cancel step: an
 * answer takes effect as soon as its key is read.
 */
#include "ui/menus.h"

#include "platform/dos/conio.h"
#include "platform/dos/xlib.h"
#include "render/screen.h"
#include "state/state.h"
#include "state/view.h"

namespace {

// A key other than these two counts as no, Enter and Escape included.
bool IsYes(int key) { return key == 'y' || key == 'Y'; }

// Ties a prompt to the global it sets and to the values stored for yes and no, so that a setting
// with reversed meaning fits the same loop.
struct Question {
  const char* prompt;
  int* setting;
  int on_yes, on_no;
};

}  // namespace

void ChangeOptions() {
  // Coarse movement is stored the other way round: 0 means coarse.
  const Question questions[] = {
      {"Do you want the info panel to be visible? (y/n) : ", &InfoPanelOn, 1, 0},
      {"\n\nIn polygon/wireframe mode, do you want visible dots? (y/n) : ", &DotsVisible, 1, 0},
      {"\n\nIn polygon/wireframe mode, do you want visible vertex numbers? (y/n) : ", &NumbersVisible, 1, 0},
      {"\n\nIn polygon/wireframe mode, do you want highlighting enabled? (y/n) : ", &PolygonHighlighting, 1,
       0},
      {"\n\nDo you want coarse dot movement (y/n) : ", &CoarseMode, 0, 1},
      {"\n\nIn polygon/wireframe mode, do you want to use the mouse? (y/n) : ", &UseMouse, 1, 0},
  };
  x_text_mode();
  cprintf("Options\n=======\n\n");
  for (const Question& q : questions) {
    cprintf("%s", q.prompt);
    const int key = getche();
    *q.setting = IsYes(key) ? q.on_yes : q.on_no;
  }
  EnterGraphicsScreen();
}

void ChangeViewMode() {
  x_text_mode();
  cprintf("CHANGE VIEW MODE\n================\n\n");
  cprintf("d = Dot mode\n\n");
  cprintf("w = Wireframe mode\n\n");
  cprintf("p = Polygon mode\n\n");
  cprintf("Select new view mode : ");
  const int key = getche();
  // Only lower-case letters are accepted here, unlike in the camera menu; another key leaves the
  // mode unchanged.
  switch (key) {
    case 'd': ViewMode = kDotView; break;
    case 'w': ViewMode = kWireframeView; break;
    case 'p':
      ViewMode = kPolygonView;
      CalculationNeeded = 1;
      break;
    default: break;
  }
  EnterGraphicsScreen();
}

void ChangeCameraView() {
  x_text_mode();
  cprintf("CAMERA VIEW CHANGE MENU\n=======================\n\n");
  cprintf("[F]ront\n");
  cprintf("[B]ack\n");
  cprintf("[L]eft\n");
  cprintf("[R]ight\n");
  cprintf("[A]bove\n");
  cprintf("[U]nder\n");
  cprintf("\nWhich camera view would you like to use? : ");
  const int answer = getche();

  // Both cases of a letter are accepted by lowering it here, so a preset is found only if its name
  // begins with a lower-case letter.
  const int lower = (answer >= 'A' && answer <= 'Z') ? answer - 'A' + 'a' : answer;
  // The loop does not stop at a match, so of two presets with the same first letter the later
  // would win. Without a match the angles stay as they are.
  for (const CameraPreset& v : kCameraPresets) {
    if (v.name[0] != lower) continue;
    DotXAngle = v.x;
    DotYAngle = v.y;
    DotZAngle = v.z;
  }
  // Every answer stops the spin, so the chosen view stands still.
  XRotation = YRotation = ZRotation = 0;
  EnterGraphicsScreen();
}
