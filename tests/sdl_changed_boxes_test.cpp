// The boxes a frame sends: every changed pixel inside one, few of them, and close to what
// changed, on pictures the editor really draws.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/editor.h"
#include "platform/machine/machine.h"
#include "platform/sdl/surface_presenter.h"
#include "state/state.h"
#include "test_support.h"

namespace {

bool Inside(const PageBox& b, int x, int y) { return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h; }

// The window shows a blank page: its first frame went whole, and the same page again changes
// nothing.
void ShowBlankPage(ShownPage* shown) {
  const std::vector<uint8_t> blank(kPageSize, 0);
  ChangedBoxes boxes;
  ASSERT_TRUE(shown->TakeChanges(blank.data(), machine.palette, &boxes));
  ASSERT_EQ(boxes.count, 1) << "the first frame goes whole";
  ASSERT_FALSE(shown->TakeChanges(blank.data(), machine.palette, &boxes));
}

// Checks the boxes of one new frame against the page shown before: in range, few, every
// differing pixel covered, and the count of differing pixels right.
void ExpectBoxesCover(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                      const ChangedBoxes& boxes) {
  ASSERT_GE(boxes.count, 1);
  ASSERT_LE(boxes.count, kMaxChangedBoxes);
  for (int i = 0; i < boxes.count; i++) {
    const PageBox& b = boxes.box[i];
    EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.w > 0 && b.h > 0 && b.x + b.w <= kPageWidth &&
                b.y + b.h <= kPageHeight);
  }
  long differing = 0;
  for (int y = 0; y < kPageHeight; y++)
    for (int x = 0; x < kPageWidth; x++) {
      if (before[y * kPageWidth + x] == after[y * kPageWidth + x]) continue;
      differing++;
      bool covered = false;
      for (int i = 0; i < boxes.count && !covered; i++) covered = Inside(boxes.box[i], x, y);
      ASSERT_TRUE(covered) << "pixel " << x << "," << y << " changed outside every box";
    }
  EXPECT_EQ(boxes.changed_pixels, differing);
}

TEST(SdlChangedBoxes, PatternsAreCoveredByFewTightBoxes) {
  struct Case {
    const char* name;
    void (*draw)(std::vector<uint8_t>& page);
    int most_boxes;
    double most_sent_per_changed;
  };
  const Case cases[] = {
      {"one pixel", [](std::vector<uint8_t>& p) { p[100 * kPageWidth + 50] = 7; }, 1, 1.0},
      {"two far corners go apart",
       [](std::vector<uint8_t>& p) {
         p[0] = 1;
         p[kPageSize - 1] = 1;
       },
       2, 1.0},
      {"panel cells and an object",
       [](std::vector<uint8_t>& p) {
         for (int y = 2; y < 10; y++)
           for (int x : {90, 91, 92, 93, 94, 95, 96, 97, 250, 251, 252, 253, 254, 255, 256, 257})
             p[y * kPageWidth + x] = 15;
         for (int y = 100; y < 140; y++)
           for (int x = 150; x < 190; x++) p[y * kPageWidth + x] = 3;
       },
       3, 1.0},
      {"a triangle goes in bands, not its bounding box",
       [](std::vector<uint8_t>& p) {
         for (int y = 40; y < 200; y++)
           for (int x = 160 - (y - 40) / 2; x <= 160 + (y - 40) / 2; x++) p[y * kPageWidth + x] = 5;
       },
       kMaxChangedBoxes, 1.5},
      // A box costs a few pixels to send, so a thin slant goes in boxes a little wider than itself.
      {"a thin slanted edge goes in short boxes along it",
       [](std::vector<uint8_t>& p) {
         for (int y = 20; y < 180; y++)
           for (int x = 40 + y / 2; x < 42 + y / 2; x++) p[y * kPageWidth + x] = 9;
       },
       kMaxChangedBoxes, 2.0},
      {"runs in a row a little apart are all covered",
       [](std::vector<uint8_t>& p) {
         for (int x : {10, 13, 17, 22, 28, 35, 43})
           for (int y = 50; y < 53; y++) p[y * kPageWidth + x] = 4;
       },
       kMaxChangedBoxes, 3.0},
      {"more spots than boxes are merged within the box limit",
       [](std::vector<uint8_t>& p) {
         for (int sy = 0; sy < 10; sy++)
           for (int sx = 0; sx < 12; sx++)
             for (int y = 5 + sy * 23; y < 8 + sy * 23; y++)
               for (int x = 5 + sx * 26; x < 8 + sx * 26; x++) p[y * kPageWidth + x] = 6;
       },
       kMaxChangedBoxes, 100.0},
      {"noise everywhere stays within the box limit",
       [](std::vector<uint8_t>& p) {
         std::mt19937 random(7);
         for (int i = 0; i < 3000; i++) p[random() % kPageSize] = static_cast<uint8_t>(1 + random() % 200);
       },
       kMaxChangedBoxes, 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> before(kPageSize, 0), after(kPageSize, 0);
    c.draw(after);
    ShownPage shown;
    ShowBlankPage(&shown);
    ChangedBoxes boxes;
    ASSERT_TRUE(shown.TakeChanges(after.data(), machine.palette, &boxes));
    ExpectBoxesCover(before, after, boxes);
    EXPECT_LE(boxes.count, c.most_boxes);
    EXPECT_LE(static_cast<double>(boxes.Area()), c.most_sent_per_changed * boxes.changed_pixels);
    EXPECT_FALSE(shown.TakeChanges(after.data(), machine.palette, &boxes))
        << "the boxes taken left a change behind";
  }
}

void Fill(std::vector<uint8_t>& p, int x, int y, int w, int h) {
  for (int j = y; j < y + h; j++)
    for (int i = x; i < x + w; i++) p[j * kPageWidth + i] = 9;
}

// The boxes as x,y,w,h, one after another.
std::string BoxList(const ChangedBoxes& boxes) {
  std::string list;
  for (int i = 0; i < boxes.count; i++) {
    const PageBox& b = boxes.box[i];
    list += (i ? " " : "") + std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.w) +
            "," + std::to_string(b.h);
  }
  return list;
}

// Which box each run joins decides the boxes, and the merges after can hide a wrong choice:
// patterns where they do not, with the boxes found for them when each run was weighed against
// the boxes one at a time. The window, the trace and the floor depend on them staying so.
TEST(SdlChangedBoxes, RunsJoinTheBoxesTheyAlwaysJoined) {
  struct Case {
    const char* name;
    void (*draw)(std::vector<uint8_t>& page);
    const char* boxes;
  };
  const Case cases[] = {
      {"runs a gap of one or two bytes apart, across a word's edge, are one",
       [](std::vector<uint8_t>& p) {
         for (int x : {61, 63, 66, 70}) Fill(p, x, 5, 1, 4);
       },
       "61,5,6,4 70,5,1,4"},
      {"a run adding just what a box costs joins it, and the rows below follow",
       [](std::vector<uint8_t>& p) {
         Fill(p, 50, 50, 3, 1);
         Fill(p, 53, 51, 3, 10);
       },
       "50,50,6,11"},
      {"a run takes no box an earlier run of its row took",
       [](std::vector<uint8_t>& p) {
         Fill(p, 10, 0, 4, 2);
         Fill(p, 20, 0, 4, 2);
         Fill(p, 30, 0, 6, 1);
         Fill(p, 30, 1, 2, 1);
         Fill(p, 35, 1, 2, 9);
       },
       "10,0,4,2 20,0,4,2 30,0,6,2 35,1,2,9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> after(kPageSize, 0);
    c.draw(after);
    ShownPage shown;
    ShowBlankPage(&shown);
    ChangedBoxes boxes;
    ASSERT_TRUE(shown.TakeChanges(after.data(), machine.palette, &boxes));
    EXPECT_EQ(BoxList(boxes), c.boxes);
  }
}

class SdlEditorBoxes : public EditorTest {};

// A sample object spinning with the info panel on, frame after frame, as the window shows
// it: every frame's boxes cover its changes, and over the run the pixels sent stay under
// twice the pixels that changed.
TEST_F(SdlEditorBoxes, ASpinningObjectSendsLittleMoreThanItChanges) {
  for (const char* name : {"kob.k10", "ship.k10", "cube.k10"}) {
    SCOPED_TRACE(name);
    Restart();
    ASSERT_TRUE(LoadSampleObject(name));
    CalculationNeeded = 1;
    XRotation = YRotation = 1;
    ShownPage shown;
    std::vector<uint8_t> before(kPageSize, 0);
    long sent = 0, changed = 0;
    for (int frame = 0; frame < 120; frame++) {
      RunEditor();
      const uint8_t* page = PageMemory(machine.visible_page_offs);
      ChangedBoxes boxes;
      if (!shown.TakeChanges(page, machine.palette, &boxes)) continue;
      const std::vector<uint8_t> after(page, page + kPageSize);
      if (frame > 0) {
        ExpectBoxesCover(before, after, boxes);
        sent += boxes.Area();
        changed += boxes.changed_pixels;
      }
      before = after;
    }
    ASSERT_GT(changed, 0);
    EXPECT_LE(static_cast<double>(sent) / changed, 2.0) << sent << " sent for " << changed << " changed";
  }
}

}  // namespace
