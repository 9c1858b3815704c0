#include "app/editor.h"

#include <cstdio>

#include "app/intro.h"
#include "edit/dots.h"
#include "edit/history.h"
#include "edit/polycreate.h"
#include "edit/polyrevise.h"
#include "edit/scale.h"
#include "geometry/fixedl.h"
#include "geometry/lighting.h"
#include "geometry/rotate.h"
#include "geometry/tables.h"
#include "geometry/visibility.h"
#include "kob_version.h"
#include "platform/dos/conio.h"
#include "platform/dos/xlib.h"
#include "platform/machine/backend.h"
#include "render/dotview.h"
#include "render/infopanel.h"
#include "render/palette.h"
#include "render/polyview.h"
#include "render/wireframe.h"
#include "state/state.h"
#include "ui/filemenu.h"
#include "ui/help.h"
#include "ui/menus.h"
#include "ui/recovery.h"
#include "ui/startfile.h"

namespace {

constexpr Fixedpoint kDepthStep = 100 * 65536;
constexpr int kNearestDepth = 700;
constexpr int kFarthestDepth = 3000;

const char* const kExitText[] = {
    "KOB v" KOB_VERSION " - 3D object editor\n",
    "Written for DOS and VGA Mode X in the nineties.\n",
    "Rebuilt as a native program for today's desktops.\n",
};

void PushAway() {
  Depth = WrapAdd(Depth, kDepthStep);
  if (IntPart(Depth) > kFarthestDepth) Depth = FromInt(kFarthestDepth);
}

void BringCloser() {
  Depth = WrapSub(Depth, kDepthStep);
  if (IntPart(Depth) < kNearestDepth) Depth = FromInt(kNearestDepth);
}

void SetRotation(int on) {
  XRotation = on;
  YRotation = on;
  ZRotation = on;
}

constexpr int kUndoKey = 0x1A;  // Ctrl+Z
constexpr int kRedoKey = 0x19;  // Ctrl+Y

bool IsMoveKey(int keypress) {
  switch (keypress) {
    case '8':
    case '2':
    case '4':
    case '6':
    case '-':
    case '+': return true;
    default: return false;
  }
}

// The commands that may change the dots or polygons; the file menu loads and makes new ones.
bool MayChangeObject(int keypress) {
  switch (keypress) {
    case 'c':
    case 'e':
    case 'U':
    case 'C':
    case 'R':
    case 'S':
    case 'f': return true;
    default: return IsMoveKey(keypress);
  }
}

void Command(int keypress) {
  // The key table stays a table, one key a line.
  // clang-format off
  switch (keypress) {
    case '?': ShowHelpScreen(); SetupPalette(); break;
    case '8': MoveDotUp(); CalculationNeeded = 1; break;
    case '2': MoveDotDown(); CalculationNeeded = 1; break;
    case '4': MoveDotLeft(); CalculationNeeded = 1; break;
    case '6': MoveDotRight(); CalculationNeeded = 1; break;
    case '-': MoveDotAway(); CalculationNeeded = 1; break;
    case '+': MoveDotToward(); CalculationNeeded = 1; break;
    case 'n': SelectNextDot(); break;
    case 'p': SelectPreviousDot(); break;
    case 'N': SelectNextPolygon(); break;
    case 'P': SelectPreviousPolygon(); break;
    case 'c': CreateNewDot(); break;
    case 'e': EraseCurrentDot(); CalculationNeeded = 1; break;
    case 'x': XRotation = 1; break;
    case 'X': XRotation = 0; break;
    case 'y': YRotation = 1; break;
    case 'Y': YRotation = 0; break;
    case 'z': ZRotation = 1; break;
    case 'Z': ZRotation = 0; break;
    case 'a': SetRotation(1); break;
    case 'A': SetRotation(0); break;
    case 'r': ResetAngles(); break;
    case 'o': ChangeOptions(); SetupPalette(); break;
    case 'U': UndoCurrentPolygon(); SetupPalette(); break;
    case 'f': FileMenu(); break;
    case 'C': CreateNewPolygon(); CalculationNeeded = 1; SetupPalette(); break;
    case 'm': ChangeViewMode(); break;
    case 'R': RevisePolygon(); SetupPalette(); break;
    case 'v': ChangeCameraView(); break;
    case '<': PushAway(); break;
    case '>': BringCloser(); break;
    case '.': Depth = kDefaultDepth; break;
    case 'S': ScaleObject(); CalculationNeeded = 1; break;
    default: break;
  }
  // clang-format on
}

// A key byte without a command (0 of a two-byte key among them) does nothing. Every command
// that changed the object leaves a step to undo; undo and redo redraw as after a load.
void Dispatch(int keypress) {
  if (keypress == kUndoKey || keypress == kRedoKey) {
    if (keypress == kUndoKey ? UndoChange() : RedoChange()) CalculationNeeded = 1;
    return;
  }
  if (!MayChangeObject(keypress)) {
    EndMoveRun();
    Command(keypress);
    return;
  }
  BeginChange(IsMoveKey(keypress) ? keypress : 0);
  Command(keypress);
  EndChange();
}

void Render() {
  if (ViewMode == 0) {
    DrawDots();
  } else if (ViewMode == 2) {
    SortPolygons();
    CheckForVisibility();
    if (CalculationNeeded == 1) CalculateNormals();
    RotateNormals();
    CalculateColor();
    DrawPolygons();
  } else {
    DrawWireframes();
  }
}

}  // namespace

void RunEditor() {
  if (kbhit()) {
    const int keypress = getch();
    Dispatch(keypress);
  }
  RotateDots();
  Render();
  if (InfoPanelOn == 1) UpdateInfoPanel();
  CalculationNeeded = 0;
  x_page_flip(0, 0);
}

void StartUp() {
  ResetEditorState();
  ClearHistory();  // the undo steps live above the state module, which cannot reach them
  CreateLookupTables();
  SetupLightSource();
  x_text_init();
  x_set_mode(1, 320);
  x_set_doublebuffer(240);
  SetupPalette();
  NewObject();
  ViewMode = 2;
  CalculationNeeded = 1;
}

int KobMain() {
  try {
    StartUp();
    Intro();
    NewObject();
    NoteObjectStored();  // the editor starts from the new object, whatever the intro showed
    ViewMode = 2;
    LoadFileToOpenAtStart();
    do {
      RunEditor();
    } while (time_to_quit == 0);
  } catch (const QuitRequest&) {
    // The window was closed or a quit signal came, in whatever the program was doing: it
    // ends the way "[Q]uit" does.
  }

  KeepRecoveryCopy();
  x_text_mode();
  // On the text screen as on DOS, and on standard output so it stays in the terminal.
  for (const char* line : kExitText) {
    cprintf("%s", line);
    std::fputs(line, stdout);
  }
  std::fflush(stdout);
  return 0;
}
