// The colour chooser, the numeric entry field, undo and the polygon selection keys.
#include "edit/polyrevise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/xlib.h"
#include "platform/machine/font.h"
#include "platform/machine/machine.h"
#include "state/state.h"
#include "tests/test_support.h"

namespace {

// Drives the polygon keys and the dialogs behind them from scripted keys and checks the global
// polygon table and the drawn pages. The fixture sets up three dots, and most cases fill the table
// through MakePolygons, push keys, then either call the dialog directly or run a frame so that the
// editor reads them. Tables of cases run inside one test, so state carries over from case to case
// unless the loop sets it again. The number field is tested first, then the colour chooser that
// reads its number through it, then undo and selection.
class PolyReviseTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    NumOfDots = 3;
    DotObject[1].ox = 40 << 16;
    DotObject[2].oz = 40 << 16;
    // Frames below must not recompute the normals that the undo cases follow.
    CalculationNeeded = 0;
  }

  // Polygon k is recognisable by its colour, its normal and a vertex slot past its count.
  void MakePolygons(int count, int current, bool loaded) {
    // Only slots below count are rewritten. With a count of 0 nothing in the table changes, so
    // callers set the flag of slot 0 themselves.
    NumOfPolygons = count;
    CurrentPolygon = current;
    for (int k = 0; k < count; k++) {
      PolygonTYPE& p = Polygon[k];
      p = PolygonTYPE{};
      p.NumOfVertices = 3;
      p.vertex[0] = 0;
      p.vertex[1] = 1;
      p.vertex[2] = 2;
      // With three vertices, slot 3 is unused by the polygon, so its value survives a move only if
      // the whole record is copied.
      p.vertex[3] = 100 + k;
      p.color = k + 1;
      p.normalox = 1000 * (k + 1);
      p.Highlighted = (!loaded && k == current) ? 1 : 0;
    }
  }

  // Inverts the colour given by MakePolygons, so it holds only while no test step has recoloured
  // the polygon.
  static int IdOf(int slot) { return Polygon[slot].color - 1; }
};

TEST_F(PolyReviseTest, InputNumberShowsAndReturnsTheValue) {
  struct Case {
    const char* name;
    std::string keys;  // Enter follows
    // The number is right-aligned in three places, and longer ones take the room they need. Values
    // wrap at 16 bits: 40000 - 65536 = -25536. A backspace on that negative value gives 0, not
    // -2553.
    const char* field;
    int value;
  } cases[] = {
      {"digits", "12", " 12", 12},
      {"backspace drops the last digit", "12\b", "  1", 1},
      {"backspace after a zero digit", "10\b", "  1", 1},
      {"backspace at zero", "\b", "  0", 0},
      {"Enter alone", "", "  0", 0},
      {"other keys change nothing", "5x ", "  5", 5},
      {"largest value", "32767", "32767", 32767},
      {"wraps past 32767", "32768", "-32768", -32768},
      {"wraps to a negative value", "40000", "-25536", -25536},
      {"wraps all the way round", "65536", "  0", 0},
      {"backspace on a wrapped value", "40000\b", "  0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Wipes the digits of the previous case, which would otherwise still be on the page.
    std::memset(PageMemory(VisiblePageOffs), 0, kPageSize);
    backend.PushKeys(c.keys + "\r");
    EXPECT_EQ(InputNumber(216, 231), c.value);
    EXPECT_TRUE(PageShowsText(VisiblePageOffs, 216, 231, 15, c.field));
    EXPECT_TRUE(AllKeysRead());
  }
}

TEST_F(PolyReviseTest, InputNumberDrawsNothingBeforeTheFirstKey) {
  std::memset(PageMemory(VisiblePageOffs), 7, kPageSize);
  // No keys are pushed, so the first wait for a key throws and leaves the page as it was at that
  // moment.
  EXPECT_THROW(InputNumber(134, 231), ScriptExhausted);
  const uint8_t* page = PageMemory(VisiblePageOffs);
  for (int i = 0; i < kPageSize; i++) ASSERT_EQ(page[i], 7) << "pixel " << i;
}

TEST_F(PolyReviseTest, ChooserAcceptsOnlyRampNumbers) {
  struct Case {
    const char* name;
    // Numbers outside 1 to 15 are asked for again. In the third case 0, 16 and the bare Enter,
    // which counts as 0, are refused before 7 is taken; 40000 is refused because it wraps to
    // -25536.
    std::string keys;
    int color;
  } cases[] = {
      {"one", "1\r", 1},
      {"fifteen", "15\r", 15},
      {"zero, sixteen and Enter ask again", "0\r16\r\r7\r", 7},
      {"a wrapped negative number asks again", "40000\r9\r", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakePolygons(2, 1, false);
    backend.PushKeys(c.keys);
    RevisePolygon();
    EXPECT_EQ(Polygon[1].color, c.color);
    EXPECT_EQ(Polygon[0].color, 1);
    EXPECT_EQ(Polygon[1].Highlighted, 1);
    EXPECT_TRUE(AllKeysRead());
  }
}

TEST_F(PolyReviseTest, KeyRRecoloursOnlyTheCurrentPolygon) {
  MakePolygons(3, 1, false);
  // The chooser runs inside the frame that reads R, so one frame consumes both the refused 16 and
  // the accepted 4.
  backend.PushKeys("R16\r4\r");
  Frames(1);
  EXPECT_EQ(Polygon[0].color, 1);
  EXPECT_EQ(Polygon[1].color, 4);
  EXPECT_EQ(Polygon[2].color, 3);
  EXPECT_EQ(Polygon[1].Highlighted, 1);
  EXPECT_EQ(Polygon[0].Highlighted + Polygon[2].Highlighted, 0);
  EXPECT_EQ(NumOfPolygons, 3);
  EXPECT_TRUE(AllKeysRead());
}

TEST_F(PolyReviseTest, ChooserDrawsRampsLabelsAndPromptOnTheVisiblePageOnly) {
  FillBothPages(7);
  MakePolygons(1, 0, false);
  backend.PushKeys("12\r");
  RevisePolygon();

  // What the chooser should leave: backdrop, labels over it, then the swatch lines.
  std::vector<uint8_t> expected(kPageSize, 7);
  for (int y = 89; y < 138; y++)
    for (int x = 99; x < 238; x++) expected[y * kPageWidth + x] = 0;
  const int label_x[3] = {91, 139, 187}, swatch_x[3] = {116, 163, 211};
  for (int column = 0; column < 3; column++) {
    for (int r = 1; r <= 5; r++) {
      // Ramps run down the columns: column 2, row 5 is ramp 15, whose swatch ends at colour 16 *
      // 15 + 15 = 255, the last a byte can hold.
      const int ramp = 5 * column + r;
      char label[8];
      // Only set font bits are painted, so the blank before a one-digit number keeps what lies
      // beneath. In the first column that is the old 7 at x 91 to 98, left of the backdrop.
      std::snprintf(label, sizeof label, "%2i=", ramp);
      for (int ch = 0; label[ch]; ch++)
        for (int row = 0; row < 8; row++)
          for (int bit = 0; bit < 8; bit++)
            if ((kFont8x8[static_cast<uint8_t>(label[ch])][row] >> (7 - bit)) & 1)
              expected[(79 + 10 * r + row) * kPageWidth + label_x[column] + 8 * ch + bit] = 15;
      for (int s = 0; s < 16; s++)
        for (int y = 79 + 10 * r; y <= 87 + 10 * r; y++)
          expected[y * kPageWidth + swatch_x[column] + s] = static_cast<uint8_t>(16 * ramp + s);
    }
  }
  const uint8_t* page = PageMemory(VisiblePageOffs);
  // Stops above the prompt line at row 231, which is checked as text below.
  for (int y = 0; y < 230; y++)
    for (int x = 0; x < kPageWidth; x++)
      ASSERT_EQ(page[y * kPageWidth + x], expected[y * kPageWidth + x]) << "at " << x << "," << y;

  EXPECT_TRUE(PageShowsText(VisiblePageOffs, 72, 231, 15, "Enter new color: "));
  EXPECT_TRUE(PageShowsText(VisiblePageOffs, 216, 231, 15, " 12"));
  const uint8_t* hidden = PageMemory(HiddenPageOffs);
  for (int i = 0; i < kPageSize; i++) ASSERT_EQ(hidden[i], 7) << "hidden pixel " << i;
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(PolyReviseTest, UndoRemovesTheCurrentPolygon) {
  struct Case {
    const char* name;
    int count, current;
    bool loaded;  // flags as a load leaves them: all 0
    int undos;
    std::vector<int> ids;  // polygons left, in slot order
    int new_current;
    int highlighted;  // the only slot in use with the flag, -1 for none
  } cases[] = {
      {"last of five", 5, 4, false, 1, {0, 1, 2, 3}, 3, 3},
      {"middle of five", 5, 2, false, 1, {0, 1, 3, 4}, 1, 1},
      {"first of five", 5, 0, false, 1, {1, 2, 3, 4}, 3, 3},
      {"the only one", 1, 0, false, 1, {}, 0, -1},
      {"none", 0, 0, false, 1, {}, 0, -1},
      {"first after a load: no flag passed on", 5, 0, true, 1, {1, 2, 3, 4}, 3, -1},
      {"then the last: the flag is set", 5, 0, true, 2, {1, 2, 3}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakePolygons(c.count, c.current, c.loaded);
    // MakePolygons wrote nothing for a count of 0, so the flag that must survive the undo is set
    // here.
    if (c.count == 0) Polygon[0].Highlighted = 1;
    for (int i = 0; i < c.undos; i++) {
      backend.PushKeys("U");
      Frames(1);
    }
    // Must stop the test on a mismatch, because the loop below indexes ids by slot.
    ASSERT_EQ(NumOfPolygons, static_cast<int>(c.ids.size()));
    EXPECT_EQ(CurrentPolygon, c.new_current);
    for (int slot = 0; slot < NumOfPolygons; slot++) {
      const int id = c.ids[slot];
      EXPECT_EQ(IdOf(slot), id) << "slot " << slot;
      // Normal and spare vertex must travel with the colour. After removing the middle of five,
      // slot 2 holds id 3, so 4000 and 103 are expected.
      EXPECT_EQ(Polygon[slot].normalox, 1000 * (id + 1)) << "slot " << slot;
      EXPECT_EQ(Polygon[slot].vertex[3], 100 + id) << "slot " << slot;
      EXPECT_EQ(Polygon[slot].Highlighted, slot == c.highlighted ? 1 : 0) << "slot " << slot;
    }
    if (NumOfPolygons == 0) {
      // An empty table still keeps the flag in slot 0, both when the only polygon was removed and
      // when there was none.
      EXPECT_EQ(Polygon[0].Highlighted, 1);
    }
  }
}

TEST_F(PolyReviseTest, SelectionWrapsAndMovesTheFlag) {
  struct Case {
    const char* name;
    int count, current;
    std::string keys;
    int new_current;
  } cases[] = {
      {"next of three", 3, 0, "N", 1},
      {"next from the last wraps", 3, 2, "N", 0},
      {"previous from the first wraps", 3, 0, "P", 2},
      {"previous of three", 3, 2, "P", 1},
      {"next with one polygon", 1, 0, "N", 0},
      {"previous with one polygon", 1, 0, "P", 0},
      {"next with none", 0, 0, "N", 0},
      {"previous with none", 0, 0, "P", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakePolygons(c.count, c.current, false);
    if (c.count == 0) Polygon[0].Highlighted = 1;
    backend.PushKeys(c.keys);
    Frames(1);
    EXPECT_EQ(NumOfPolygons, c.count);
    EXPECT_EQ(CurrentPolygon, c.new_current);
    // Looks at slot 0 even when there are no polygons, since its flag must stay set then too. With
    // one polygon the old and new selection are the same slot, which must end up flagged.
    for (int slot = 0; slot < std::max(NumOfPolygons, 1); slot++)
      EXPECT_EQ(Polygon[slot].Highlighted, slot == c.new_current ? 1 : 0) << "slot " << slot;
  }
}

}  // namespace
