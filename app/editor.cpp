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

// Four FNV-1a hashes side by side, a group of four words at a time, one word to each: a
// hash's multiplies wait on one another, the four hashes' overlap. A word changed in any of
// them changes that hash, and so the whole. Four named lanes, not an array: GCC would put an
// array's lanes in vector registers, where a 64-bit multiply is a long chain of shifts.
struct StateHash {
  static constexpr uint64_t kBasis = 1469598103934665603u, kPrime = 1099511628211u;
  uint64_t a = kBasis, b = kBasis ^ 1, c = kBasis ^ 2, d = kBasis ^ 3;
  static uint64_t Step(uint64_t h, int32_t v) { return (h ^ static_cast<uint32_t>(v)) * kPrime; }
  void Add(int32_t w, int32_t x, int32_t y, int32_t z) {
    a = Step(a, w), b = Step(b, x), c = Step(c, y), d = Step(d, z);
  }
  uint64_t Value() const { return (((((a ^ b) * kPrime) ^ c) * kPrime) ^ d) * kPrime; }
};

// Everything a later frame's picture depends on: the view, the options and the object. A
// spin that turns a face away, or the object off the page, moves the state while the
// picture stays black, and that frame must keep its place in the 60 Hz schedule.
uint64_t FrameStateFingerprint() {
  StateHash s;
  s.Add(DotXAngle, DotYAngle, DotZAngle, XRotation);
  s.Add(YRotation, ZRotation, Depth, ViewMode);
  s.Add(InfoPanelOn, DotsVisible, NumbersVisible, PolygonHighlighting);
  s.Add(CoarseMode, UseMouse, NumOfDots, CurrentDot);
  s.Add(NumOfPolygons, CurrentPolygon, mx, my);
  const int dots = NumOfDots < 0 ? 0 : NumOfDots > kMaxDots ? kMaxDots : NumOfDots;
  for (int i = 0; i < dots; i++) {
    const DotTYPE& d = DotObject[i];
    s.Add(d.ox, d.oy, d.oz, d.color);
  }
  const int polygons = NumOfPolygons < 0 ? 0 : NumOfPolygons > kMaxPolygons ? kMaxPolygons : NumOfPolygons;
  // A polygon's words: its count, every vertex slot, its ramp and its highlight.
  constexpr int kWords = kMaxVertices + 3;
  static_assert(kWords % 4 == 0, "a polygon's words fill whole groups of four");
  for (int i = 0; i < polygons; i++) {
    const PolygonTYPE& p = Polygon[i];
    int32_t words[kWords];
    words[0] = p.NumOfVertices;
    for (int k = 0; k < kMaxVertices; k++) words[1 + k] = p.vertex[k];
    words[kWords - 2] = p.color;
    words[kWords - 1] = p.Highlighted;
    for (int k = 0; k < kWords; k += 4) s.Add(words[k], words[k + 1], words[k + 2], words[k + 3]);
  }
  return s.Value();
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
  EndRun();
  x_text_mode();
  // On the text screen as on DOS, and on standard output so it stays in the terminal.
  for (const char* line : kExitText) {
    cprintf("%s", line);
    std::fputs(line, stdout);
  }
  std::fflush(stdout);
  return status;
}
