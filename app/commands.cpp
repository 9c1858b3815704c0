/*
 * Turns key bytes into editor actions through one constant table. The frame loop looks a key up
 * with FindCommand and runs its row with RunCommand, inside an undo step when the row has
 * kChangesObject. The actions take no arguments and work on global state; the follow-up work they
 * need is named by the row's flags or, as with undo and redo, asked for by the action itself.
 */
#include "app/commands.h"

#include "edit/dots.h"
#include "edit/history.h"
#include "edit/polycreate.h"
#include "edit/polyrevise.h"
#include "edit/scale.h"
#include "geometry/fixedl.h"
#include "render/palette.h"
#include "state/state.h"
#include "state/view.h"
#include "ui/filemenu.h"
#include "ui/help.h"
#include "ui/menus.h"

namespace {

void PushAway() {
  Depth = WrapAdd(Depth, FromInt(kDepthStep));
  // Compares whole parts and stops at the limit, so repeated presses cannot carry Depth on past
  // it.
  if (IntPart(Depth) > kFarthestDepth) Depth = FromInt(kFarthestDepth);
}

void BringCloser() {
  Depth = WrapSub(Depth, FromInt(kDepthStep));
  if (IntPart(Depth) < kNearestDepth) Depth = FromInt(kNearestDepth);
}

void SetRotation(int on) {
  XRotation = on;
  YRotation = on;
  ZRotation = on;
}

// Undo and redo redraw as after a load when they went somewhere.
void Undo() {
  // The rows of undo and redo carry no flags, since kChangesObject would record the undo itself as
  // a new step. The normals are asked for here instead, and only when something changed.
  if (UndoChange()) CalculationNeeded = 1;
}

void Redo() {
  if (RedoChange()) CalculationNeeded = 1;
}

constexpr unsigned kMove = kChangesObject | kMoveRun | kNormalsAfter;

// The key table stays a table, one key a line.
// clang-format off
constexpr Command kCommands[] = {
    {'?', ShowHelpScreen, 0},
    {'8', MoveDotUp, kMove},
    {'2', MoveDotDown, kMove},
    {'4', MoveDotLeft, kMove},
    {'6', MoveDotRight, kMove},
    {'-', MoveDotAway, kMove},
    {'+', MoveDotToward, kMove},
    {'n', SelectNextDot, 0},
    {'p', SelectPreviousDot, 0},
    {'N', SelectNextPolygon, 0},
    {'P', SelectPreviousPolygon, 0},
    {'c', CreateNewDot, kChangesObject},
    {'e', EraseCurrentDot, kChangesObject | kNormalsAfter},
    {'x', [] { XRotation = 1; }, 0},
    {'X', [] { XRotation = 0; }, 0},
    {'y', [] { YRotation = 1; }, 0},
    {'Y', [] { YRotation = 0; }, 0},
    {'z', [] { ZRotation = 1; }, 0},
    {'Z', [] { ZRotation = 0; }, 0},
    {'a', [] { SetRotation(1); }, 0},
    {'A', [] { SetRotation(0); }, 0},
    {'r', ResetAngles, 0},
    {'o', ChangeOptions, 0},
    {'U', UndoCurrentPolygon, kChangesObject | kPaletteAfter},
    {'f', FileMenu, kChangesObject},  // loads and makes new objects
    {'C', CreateNewPolygon, kChangesObject | kNormalsAfter | kPaletteAfter},
    {'m', ChangeViewMode, 0},
    {'R', RevisePolygon, kChangesObject | kPaletteAfter},
    {'v', ChangeCameraView, 0},
    {'<', PushAway, 0},
    {'>', BringCloser, 0},
    {'.', [] { Depth = kDefaultDepth; }, 0},
    {'S', ScaleObject, kChangesObject | kNormalsAfter},
    {0x1A, Undo, 0},  // Ctrl+Z
    {0x19, Redo, 0},  // Ctrl+Y
    {0x13, SaveToCurrentFile, 0},  // Ctrl+S
};
// clang-format on

}  // namespace

std::span<const Command> Commands() { return kCommands; }

const Command* FindCommand(int key) {
  for (const Command& command : kCommands)
    if (command.key == key) return &command;
  return nullptr;
}

void RunCommand(const Command& command) {
  command.run();
  // Only a mark: the polygon view works the normals out later in the frame, while SetupPalette
  // acts at once.
  if (command.flags & kNormalsAfter) CalculationNeeded = 1;
  if (command.flags & kPaletteAfter) SetupPalette();
}
