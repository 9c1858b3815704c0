/*
 * Recolours, removes and selects polygons by working directly on the shared Polygon array, its
 * count and CurrentPolygon. Stepping the selection clears the old slot's Highlighted flag before
 * setting the new one's, which also works when both are the same slot. InputNumber supplies the
 * typed colour here, and vertex counts and dot numbers to the creation dialog.
 */
#include "edit/polyrevise.h"

#include <cstdint>

#include "platform/dos/conio.h"
#include "platform/dos/xlib.h"
#include "render/colours.h"
#include "state/state.h"

namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;

// One column of the chooser: five ramps, each a label and sixteen one-pixel swatch lines.
void DrawChooserColumn(int first_ramp, int label_x, int swatch_x) {
  for (int y = 1; y <= 5; y++)
    x_printf(label_x, 79 + 10 * y, VisiblePageOffs, kFrameColour, "%2i=", y + first_ramp - 1);
  // A ramp covers sixteen consecutive colour indices: with first_ramp 6, row y = 1 shows ramp 6,
  // and its swatch x = 3 gets 16 * 6 + 3 = 99.
  for (int y = 1; y <= 5; y++)
    for (int x = 0; x <= 15; x++)
      x_line(swatch_x + x, 79 + 10 * y, swatch_x + x, 87 + 10 * y, 16 * (y + first_ramp - 1) + x,
             VisiblePageOffs);
}

}  // namespace

void RevisePolygon() {
  x_rect_fill(99, 89, 238, 138, VisiblePageOffs, kBackgroundColour);
  DrawChooserColumn(1, 91, 116);
  DrawChooserColumn(6, 139, 163);
  DrawChooserColumn(11, 187, 211);

  int tempcolor;
  // Repeats until the entry is 1..15, so an empty entry (0) or a wrapped negative one is never
  // stored.
  do {
    x_bgprintf(72, 231, VisiblePageOffs, kFrameColour, kBackgroundColour, "Enter new color: ");
    tempcolor = InputNumber(216, 231);
  } while (tempcolor < 1 || tempcolor > 15);
  Polygon[CurrentPolygon].color = tempcolor;
}

// Removal selects the predecessor, or the new last polygon when slot 0 goes. With no polygons, no
// branch matches and nothing changes.
void UndoCurrentPolygon() {
  if (CurrentPolygon == NumOfPolygons - 1 && NumOfPolygons > 1) {
    Polygon[CurrentPolygon].Highlighted = 0;
    CurrentPolygon--;
    NumOfPolygons--;
    Polygon[CurrentPolygon].Highlighted = 1;
  } else if (NumOfPolygons >= 2 && CurrentPolygon > 0) {
    // The removed polygon's flag passes to its predecessor, which is 0 right after a load.
    const int temp = Polygon[CurrentPolygon].Highlighted;
    for (int i = CurrentPolygon; i <= NumOfPolygons - 2; i++) Polygon[i] = Polygon[i + 1];
    NumOfPolygons--;
    CurrentPolygon--;
    Polygon[CurrentPolygon].Highlighted = temp;
  } else if (CurrentPolygon == 0 && NumOfPolygons > 1) {
    // Saved first because the shift overwrites slot 0. Removing A from A, B, C leaves B, C with C
    // current at index 1.
    const int temp = Polygon[0].Highlighted;
    for (int i = 0; i <= NumOfPolygons - 2; i++) Polygon[i] = Polygon[i + 1];
    NumOfPolygons--;
    CurrentPolygon = NumOfPolygons - 1;
    Polygon[CurrentPolygon].Highlighted = temp;
  } else if (NumOfPolygons == 1 && CurrentPolygon == 0) {
    NumOfPolygons = 0;
    Polygon[0].Highlighted = 1;
  }
}

void SelectNextPolygon() {
  Polygon[CurrentPolygon].Highlighted = 0;
  CurrentPolygon++;
  // On an empty list this also returns the index to 0, so the flag lands on slot 0 again.
  if (CurrentPolygon >= NumOfPolygons) CurrentPolygon = 0;
  Polygon[CurrentPolygon].Highlighted = 1;
}

void SelectPreviousPolygon() {
  // With an empty list there is nothing to step to; slot 0 keeps its flag.
  if (NumOfPolygons <= 0) return;
  Polygon[CurrentPolygon].Highlighted = 0;
  CurrentPolygon--;
  if (CurrentPolygon < 0) CurrentPolygon = NumOfPolygons - 1;
  Polygon[CurrentPolygon].Highlighted = 1;
}

int InputNumber(int screen_x, int screen_y) {
  // A 16-bit field: typing past 32767 wraps to negative values, so the sum goes through
  // uint16_t to stay defined.
  int16_t temp_number = 0;
  for (;;) {
    const char temp_key = static_cast<char>(getch());
    if (temp_key >= '0' && temp_key <= '9') {
      // Typing 8 after 3276 gives 32768, which is stored as -32768.
      const unsigned sum = static_cast<uint16_t>(temp_number) * 10u + static_cast<unsigned>(temp_key - '0');
      temp_number = static_cast<int16_t>(static_cast<uint16_t>(sum));
    } else if (temp_key == kBackspace) {
      // Drops the last digit, so 47 becomes 4; a single digit or a negative value becomes 0.
      temp_number = temp_number >= 10 ? static_cast<int16_t>(temp_number / 10) : 0;
    }
    x_bgprintf(screen_x, screen_y, VisiblePageOffs, kFrameColour, kBackgroundColour, "   ");
    x_bgprintf(screen_x, screen_y, VisiblePageOffs, kFrameColour, kBackgroundColour, "%3i", temp_number);
    if (temp_key == kEnter) return temp_number;
  }
}
