#include "app/editor.h"

#include <cstdio>

#include "app/commands.h"
#include "app/intro.h"
#include "edit/history.h"
#include "geometry/lighting.h"
#include "geometry/rotate.h"
#include "geometry/tables.h"
#include "geometry/visibility.h"
#include "kob_version.h"
#include "platform/dos/conio.h"
#include "platform/dos/xlib.h"
#include "platform/machine/backend.h"
#include "platform/machine/machine.h"
#include "render/dotview.h"
#include "render/infopanel.h"
#include "render/polyview.h"
#include "render/screen.h"
#include "render/wireframe.h"
#include "state/state.h"
#include "state/view.h"
#include "ui/autosave.h"
#include "ui/current_file.h"
#include "ui/program_state.h"
#include "ui/recovery.h"
#include "ui/startfile.h"

namespace {

const char* const kExitText[] = {
    "KOB v" KOB_VERSION " - 3D object editor\n",
    "Written for DOS and VGA Mode X in the nineties.\n",
    "Rebuilt as a native program for today's desktops.\n",
};

// A key byte without a command (0 of a two-byte key among them) does nothing. Every command
// that changed the object leaves a step to undo.
void Dispatch(int keypress) {
  const Command* command = FindCommand(keypress);
  if (!command || !(command->flags & kChangesObject)) {
    EndMoveRun();
    if (command) RunCommand(*command);
    return;
  }
  BeginChange(command->flags & kMoveRun ? keypress : 0);
  RunCommand(*command);
  EndChange();
}

void Render() {
  if (ViewMode == kDotView) {
    DrawDots();
  } else if (ViewMode == kPolygonView) {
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

// Folds whole 32-bit words into a running hash; the object's arrays are all ints.
struct StateHash {
  uint64_t h = 1469598103934665603u;
  void Add(int32_t v) { h = (h ^ static_cast<uint32_t>(v)) * 1099511628211u; }
};

// Everything a later frame's picture depends on: the view, the options and the object. A
// spin that turns a face away, or the object off the page, moves the state while the
// picture stays black, and that frame must keep its place in the 60 Hz schedule.
uint64_t FrameStateFingerprint() {
  StateHash s;
  for (int v : {DotXAngle,  DotYAngle, DotZAngle,   XRotation,   YRotation,      ZRotation,
                Depth,      ViewMode,  InfoPanelOn, DotsVisible, NumbersVisible, PolygonHighlighting,
                CoarseMode, UseMouse,  NumOfDots,   CurrentDot,  NumOfPolygons,  CurrentPolygon,
                mx,         my})
    s.Add(v);
  const int dots = NumOfDots < 0 ? 0 : NumOfDots > kMaxDots ? kMaxDots : NumOfDots;
  for (int i = 0; i < dots; i++) {
    const DotTYPE& d = DotObject[i];
    for (int v : {d.ox, d.oy, d.oz, d.color}) s.Add(v);
  }
  const int polygons = NumOfPolygons < 0 ? 0 : NumOfPolygons > kMaxPolygons ? kMaxPolygons : NumOfPolygons;
  for (int i = 0; i < polygons; i++) {
    const PolygonTYPE& p = Polygon[i];
    for (int v : {p.NumOfVertices, p.color, p.Highlighted}) s.Add(v);
    for (int v : p.vertex) s.Add(v);
  }
  return s.h;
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
  CurrentBackend().SetTitle(WindowTitle());
  NoteFrameState(FrameStateFingerprint());
  x_page_flip(0, 0);
  AutosaveIfDue(CurrentBackend().Milliseconds());
}

void StartUp() {
  ResetProgramState();
  CreateLookupTables();
  SetupLightSource();
  x_text_init();
  EnterGraphicsScreen();
  NewObject();
  ViewMode = kPolygonView;
  CalculationNeeded = 1;
}

int KobMain() {
  try {
    StartUp();
    Intro();
    NewObject();
    NoteObjectStored();  // the editor starts from the new object, whatever the intro showed
    RecoverAbandonedAutosaves();
    ViewMode = kPolygonView;
    LoadFileToOpenAtStart();
    do {
      RunEditor();
    } while (time_to_quit == 0);
  } catch (const QuitRequest&) {
    // The window was closed or a quit signal came, in whatever the program was doing: it
    // ends the way "[Q]uit" does.
  }

  // 3 says that a changed object was lost: no copy of it could be kept.
  const int status = KeepRecoveryCopy() ? 0 : 3;
  x_text_mode();
  // On the text screen as on DOS, and on standard output so it stays in the terminal.
  for (const char* line : kExitText) {
    cprintf("%s", line);
    std::fputs(line, stdout);
  }
  std::fflush(stdout);
  return status;
}
