// The polygon creation dialog on the prompt line, with typed vertex numbers and by mouse.
#include "edit/polycreate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"
#include "state/state.h"
#include "tests/test_support.h"

namespace {

// Sets up three dots, so vertex numbers 0 to 2 are valid and 3 is the first refused. Coordinates
// carry 16 fraction bits, so 50 is stored as 50 * 65536. Vertices are typed by default; the mouse
// tests turn UseMouse on themselves.
class PolyCreateTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    UseMouse = 0;
    NumOfDots = 3;
    DotObject[0].ox = -50 << 16;
    DotObject[1].oz = 50 << 16;
    DotObject[2].ox = 50 << 16;
  }

  // Rewrites the first count slots and leaves the later ones as they are, so a count of 0 empties
  // the table without touching slot 0. Colours cycle through 1 to 15, and the flag goes to the
  // current polygon alone.
  void MakePolygons(int count, int current) {
    NumOfPolygons = count;
    CurrentPolygon = current;
    for (int k = 0; k < count; k++) {
      Polygon[k] = PolygonTYPE{};
      Polygon[k].NumOfVertices = 3;
      Polygon[k].vertex[1] = 1;
      Polygon[k].vertex[2] = 2;
      Polygon[k].color = 1 + k % 15;
      Polygon[k].Highlighted = k == current ? 1 : 0;
    }
  }

  // Rows 35..239 of both pages black, the info panel rows left as they were.
  void ExpectDialogRowsCleared(uint8_t panel_colour) {
    for (unsigned page : {VisiblePageOffs, HiddenPageOffs}) {
      const uint8_t* mem = PageMemory(page);
      for (int i = 0; i < kPageSize; i++)
        ASSERT_EQ(mem[i], i < 35 * kPageWidth ? panel_colour : 0) << "page " << page << " pixel " << i;
    }
    EXPECT_TRUE(GuardsIntact());
  }
};

TEST_F(PolyCreateTest, TypedVerticesMakeTheTriangle) {
  // C opens the dialog from the editor's frame, y confirms, 3 is the vertex count, 0, 1 and 2 are
  // the vertices and the final 2 is the colour. Tests that call CreateNewPolygon directly leave
  // out the C.
  backend.PushKeys("Cy3\r0\r1\r2\r2\r");
  Frames(1);
  ASSERT_EQ(NumOfPolygons, 1);
  EXPECT_EQ(CurrentPolygon, 0);
  EXPECT_EQ(Polygon[0].NumOfVertices, 3);
  EXPECT_EQ(std::vector<int>(Polygon[0].vertex, Polygon[0].vertex + 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Polygon[0].color, 2);
  EXPECT_EQ(Polygon[0].Highlighted, 1);
  EXPECT_TRUE(AllKeysRead());
}

// The fixture's triangle faces the eye squarely: drawn in the brightest entry of ramp 2, 32,
// even when its slot still holds the normal of a polygon that faced away (the darkest, 47).
TEST_F(PolyCreateTest, NewPolygonIsShadedByItsOwnNormalInTheNextFrame) {
  Frames(1);  // the start-up's pending normals are done with
  Polygon[0].normalox = Polygon[0].normaloz = 0;
  Polygon[0].normaloy = -65536;
  backend.PushKeys("Cy3\r0\r1\r2\r2\r");
  // This one call has to cover both the dialog and the drawing, since the shade and the pixel are
  // checked right after it.
  Frames(1);
  ASSERT_EQ(NumOfPolygons, 1);
  EXPECT_EQ(Polygon[0].shadedcolor, 32);
  EXPECT_EQ(PageMemory(VisiblePageOffs)[130 * kPageWidth + 160], 32);  // inside the triangle
}

TEST_F(PolyCreateTest, NewPolygonIsAppendedAndTakesTheFlag) {
  // Slots 0 to 4 are taken, so the new polygon must land in slot 5 and polygon 2 must lose its
  // highlight.
  MakePolygons(5, 2);
  backend.PushKeys("Cy3\r2\r1\r0\r9\r");
  Frames(1);
  ASSERT_EQ(NumOfPolygons, 6);
  EXPECT_EQ(CurrentPolygon, 5);
  EXPECT_EQ(Polygon[5].color, 9);
  EXPECT_EQ(Polygon[5].vertex[0], 2);
  for (int k = 0; k < 6; k++) EXPECT_EQ(Polygon[k].Highlighted, k == 5 ? 1 : 0) << "polygon " << k;
}

// Each case scripts exactly the answers the dialog should ask for. A wrongly accepted or refused
// value shifts the later answers, which shows up as wrong vertices, a wrong colour, unread keys or
// an exhausted script. The typed 40000 wraps as a 16-bit number to 40000 - 65536 = -25536: as a
// count it ends up as 0, as a vertex number it is asked again.
TEST_F(PolyCreateTest, RefusedCountsAndVertexNumbersAreAskedAgain) {
  std::string twenty_five = "25\r";
  // One answer for each of the 25 vertex prompts; the 4 added afterwards is the colour.
  for (int i = 0; i < 25; i++) twenty_five += "1\r";
  twenty_five += "4\r";
  struct Case {
    const char* name;
    std::string keys;  // after the yes
    std::vector<int> vertices;
    int color;
  } cases[] = {
      {"count 0 goes straight to the colour", "\r5\r", {}, 5},
      {"count wrapped below 0 is kept as 0", "40000\r5\r", {}, 5},
      {"count above 25 is asked again", "26\r3\r0\r1\r2\r4\r", {0, 1, 2}, 4},
      {"count of 25 is taken", twenty_five, std::vector<int>(25, 1), 4},
      {"vertex not below the dot count is asked again", "3\r0\r3\r1\r2\r4\r", {0, 1, 2}, 4},
      {"wrapped negative vertex is asked again", "3\r40000\r0\r1\r2\r4\r", {0, 1, 2}, 4},
      {"the same dot may repeat", "3\r1\r1\r1\r6\r", {1, 1, 1}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakePolygons(0, 0);
    Polygon[0].Highlighted = 1;
    backend.PushKeys("y" + c.keys);
    CreateNewPolygon();
    ASSERT_EQ(NumOfPolygons, 1);
    EXPECT_EQ(Polygon[0].NumOfVertices, static_cast<int>(c.vertices.size()));
    EXPECT_EQ(std::vector<int>(Polygon[0].vertex, Polygon[0].vertex + c.vertices.size()), c.vertices);
    EXPECT_EQ(Polygon[0].color, c.color);
    EXPECT_TRUE(AllKeysRead());
  }
}

TEST_F(PolyCreateTest, AnyAnswerButYesCancels) {
  struct Case {
    const char* name;
    std::string answer;
  } cases[] = {{"n", "n"}, {"Enter", "\r"}, {"space", " "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakePolygons(3, 1);
    // A nonzero fill lets the check tell rows that were cleared to 0 from panel rows that kept
    // their 7.
    FillBothPages(7);
    backend.PushKeys(c.answer);
    CreateNewPolygon();
    EXPECT_EQ(NumOfPolygons, 3);
    EXPECT_EQ(CurrentPolygon, 1);
    EXPECT_EQ(Polygon[1].Highlighted, 1);
    // Slot 3 is where a new polygon would have gone, so a zero count there shows that nothing was
    // started before the cancel.
    EXPECT_EQ(Polygon[3].NumOfVertices, 0);
    ExpectDialogRowsCleared(7);
  }
}

TEST_F(PolyCreateTest, CompletedDialogClearsItsRowsOnBothPages) {
  FillBothPages(7);
  backend.PushKeys("y3\r0\r1\r2\r2\r");
  CreateNewPolygon();
  EXPECT_EQ(NumOfPolygons, 1);
  ExpectDialogRowsCleared(7);
}

TEST_F(PolyCreateTest, FullTableSaysSoAndCreatesNothing) {
  MakePolygons(kMaxPolygons, kMaxPolygons - 1);
  // Kept to show that the last slot, which is also the current polygon, is not overwritten when
  // there is no room to append.
  const PolygonTYPE last = Polygon[kMaxPolygons - 1];
  FillBothPages(7);
  // With no keys scripted, the wait throws and leaves the message on the page, where it can be
  // read.
  EXPECT_THROW(CreateNewPolygon(), ScriptExhausted);  // waiting for the key
  EXPECT_TRUE(PageShowsText(VisiblePageOffs, 2, 231, 15, "The object already has 400 polygons."));

  // The interrupted first run left its message behind, so the pages are filled again before the
  // run that finishes.
  FillBothPages(7);
  // The y closes the message and is not taken as a yes; 3 and Enter must stay unread.
  backend.PushKeys("y3\r");
  CreateNewPolygon();
  EXPECT_EQ(NumOfPolygons, kMaxPolygons);
  EXPECT_EQ(CurrentPolygon, kMaxPolygons - 1);
  EXPECT_EQ(std::memcmp(&Polygon[kMaxPolygons - 1], &last, sizeof last), 0);
  EXPECT_FALSE(AllKeysRead()) << "only the key that closes the message is read";
  ExpectDialogRowsCleared(7);
}

// The keys of each case run out at the prompt under test, so the dialog stops there by throwing
// and the page can be examined before the final clearing. A typed number is shown right-aligned in
// three characters, such as " 12", at field_x; a null field skips that check.
TEST_F(PolyCreateTest, PromptsStandOnThePromptLine) {
  struct Case {
    const char* name;
    std::string keys;
    const char* prompt;
    int field_x;
    const char* field;
  } cases[] = {
      {"question", "", "Create new polygon? [y/n] : ", 0, nullptr},
      {"vertex count", "y", "How many vertices: ", 0, nullptr},
      {"count being typed", "y12", "How many vertices: ", 154, " 12"},
      {"count asked again", "y26\r", "How many vertices: ", 0, nullptr},
      {"first vertex", "y3\r", "Vertex #  0 : ", 0, nullptr},
      {"vertex being typed", "y3\r2", "Vertex #  0 : ", 134, "  2"},
      {"second vertex", "y3\r0\r", "Vertex #  1 : ", 0, nullptr},
      {"vertex asked again", "y3\r0\r7\r", "Vertex #  1 : ", 0, nullptr},
      // The colour prompt is printed over the last vertex prompt without clearing it.
      {"colour", "y3\r0\r1\r2\r", "Vertex #", 72, "Enter new color: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakePolygons(0, 0);
    FillBothPages(7);
    backend.PushKeys(c.keys);
    EXPECT_THROW(CreateNewPolygon(), ScriptExhausted);
    const uint8_t* page = PageMemory(VisiblePageOffs);
    for (int x = 0; x < kPageWidth; x++) ASSERT_EQ(page[230 * kPageWidth + x], 15) << "separator at " << x;
    EXPECT_TRUE(PageShowsText(VisiblePageOffs, 2, 231, 15, c.prompt));
    if (c.field) {
      EXPECT_TRUE(PageShowsText(VisiblePageOffs, c.field_x, 231, 15, c.field));
    }
    // Column 0 and row 239 belong to the info panel's frame.
    EXPECT_EQ(page[231 * kPageWidth], 7);
    EXPECT_EQ(page[239 * kPageWidth + 100], 7);
    // Prompts go to the visible page alone; the hidden one keeps its fill until the dialog ends
    // and clears both.
    EXPECT_EQ(PageMemory(HiddenPageOffs)[231 * kPageWidth + 100], 7);
  }
}

TEST_F(PolyCreateTest, MousePromptWhileUsingTheMouse) {
  UseMouse = 1;
  // The answer and the count are typed even in mouse mode, so the dialog first needs the mouse at
  // vertex 0, where the empty mouse script throws.
  backend.PushKeys("y3\r");
  EXPECT_THROW(CreateNewPolygon(), ScriptExhausted);  // waiting for the mouse
  EXPECT_TRUE(PageShowsText(VisiblePageOffs, 2, 231, 15, "Click on vertex #  0 : "));
}

TEST_F(PolyCreateTest, WithoutAMouseTheVerticesAreTyped) {
  UseMouse = 1;
  // UseMouse alone does not select clicking. If the dialog still waited for a click here, the
  // empty mouse script would throw instead of letting the typed vertices through.
  machine.mouse_present = false;
  backend.PushKeys("y3\r0\r1\r2\r3\r");
  CreateNewPolygon();
  ASSERT_EQ(NumOfPolygons, 1);
  EXPECT_EQ(std::vector<int>(Polygon[0].vertex, Polygon[0].vertex + 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Polygon[0].color, 3);
}

// The cursor starts on the corner pixel of the info panel, which the final clearing leaves
// alone: only a correctly primed first restore keeps that pixel.
TEST_F(PolyCreateTest, ClickedDotsMakeTheTriangle) {
  UseMouse = 1;
  Frames(1);  // projects the dots
  // Filled after the frame, which draws on the pages, so that the final row check starts from a
  // uniform 7.
  FillBothPages(7);
  const int order[3] = {2, 0, 1};
  backend.PushKeys("y3\r");
  int x = 0, y = 0;
  for (int dot : order) {
    // Scripted motion is relative, so each move is the distance from the previous dot: going from
    // column 100 to column 160 would push 60. The first move starts from 0, 0.
    backend.PushMouse(DotObject[dot].sx - x, DotObject[dot].sy - y, 1);
    // The release between picks makes the next press a new click rather than the same button still
    // held.
    backend.PushMouse(0, 0, 0);
    x = DotObject[dot].sx;
    y = DotObject[dot].sy;
  }
  // Keys and mouse entries are separate queues, so the colour can be scripted here although it is
  // read after the three clicks.
  backend.PushKeys("11\r");
  CreateNewPolygon();
  ASSERT_EQ(NumOfPolygons, 1);
  // Vertices are stored in the order of the clicks, not sorted by dot number.
  EXPECT_EQ(std::vector<int>(Polygon[0].vertex, Polygon[0].vertex + 3), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(Polygon[0].color, 11);
  EXPECT_TRUE(backend.mouse.empty());
  ExpectDialogRowsCleared(7);
}

}  // namespace
