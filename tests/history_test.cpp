// Undo and redo through the real key table: Ctrl+Z (0x1A) and Ctrl+Y (0x19) in the editor
// loop, with the object compared through the real save on real files.
#include "edit/history.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor.h"
#include "geometry/fixedl.h"
#include "state/state.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"
#include "ui/k10file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kUndo = "\x1A", kRedo = "\x19";

// What a step must give back: the file the object saves as, every coordinate with its
// fraction, the dot colours and the selections with their highlight flags.
struct ObjectPicture {
  Bytes saved;
  std::vector<Fixedpoint> coords;
  std::vector<int> dot_colours, highlights;
  int current_dot, current_polygon, first_slot_highlighted;
  bool operator==(const ObjectPicture&) const = default;
};

void PrintTo(const ObjectPicture& p, std::ostream* os) {
  *os << p.saved.size() << " bytes saved, " << p.coords.size() / 3 << " dots, " << p.highlights.size()
      << " polygons, dot " << p.current_dot << " and polygon " << p.current_polygon << " current";
}

Bytes SaveThroughWriter(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return {};
  const bool written = WriteK10(file);
  std::fclose(file);
  if (!written) return {};
  return ReadFileBytes(path);
}

class History : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_TRUE(scratch_.entered());
    UseMouse = 0;  // polygon vertices typed as numbers
  }

  // Types the keys and runs frames until the editor has read all of them.
  void Type(const std::string& keys) {
    backend.PushKeys(keys);
    for (int frames = 0; !AllKeysRead(); frames++) {
      ASSERT_LT(frames, 10000) << "keys left unread";
      RunEditor();
    }
  }

  ObjectPicture Picture() {
    ObjectPicture p;
    p.saved = SaveThroughWriter(scratch_.path() + "/picture.k10");
    for (int i = 0; i < NumOfDots; i++) {
      p.coords.insert(p.coords.end(), {DotObject[i].ox, DotObject[i].oy, DotObject[i].oz});
      p.dot_colours.push_back(DotObject[i].color);
    }
    for (int i = 0; i < NumOfPolygons; i++) p.highlights.push_back(Polygon[i].Highlighted);
    p.current_dot = CurrentDot;
    p.current_polygon = CurrentPolygon;
    p.first_slot_highlighted = Polygon[0].Highlighted;
    return p;
  }

  CurrentScratchDir scratch_{"kob-history"};
};

// A session with every kind of step, some with selections changed before them. Undo goes
// back through the object as each step found it down to the start; redo comes forward
// through the same objects to the end.
TEST_F(History, EveryKindOfStepUndoesToTheStartAndRedoesToTheEnd) {
  fs::copy_file(fs::path(KOB_SOURCE_DIR) / "objects" / "house.k10", "house.k10");
  struct Step {
    const char* what;
    std::string select;  // keys that change no object, typed before the step
    std::string change;
  };
  const Step steps[] = {
      {"a run of one move key", "", "888"},
      {"dot created", "", "c"},
      {"dot moved right", "", "66"},
      {"another dot", "", "c"},
      {"moved left", "", "4444"},
      {"a third", "", "c"},
      {"moved away", "", "--"},
      {"triangle created", "", "Cy3\r0\r1\r2\r5\r"},
      {"quad created", "", "Cy4\r0\r1\r2\r3\r7\r"},
      {"another triangle", "", "Cy3\r1\r2\r3\r2\r"},
      {"the quad recoloured", "P", "R9\r"},
      {"the quad removed with U", "", "U"},
      {"a fifth dot", "", "c"},
      {"moved toward", "", "+++"},
      {"dot 0 erased, the rest moved down", "n", "e"},
      {"the last dot erased, a polygon left naming its slot", "", "e"},
      {"scaled, leaving fractions", "", "Sy0.35\r"},
      {"a file loaded", "", "flhouse.k10\r "},
      {"a loaded polygon recoloured", "NN", "R3\r"},
      {"a loaded dot moved down", "n", "22"},
      {"File -> New", "", "fn"},
      {"the new dot moved up", "", "8"},
  };
  const ObjectPicture start = Picture();
  ASSERT_EQ(start.saved, (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  std::vector<ObjectPicture> before;  // the object as each step found it
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Type(s.select);
    before.push_back(Picture());
    const int steps_kept = UndoSteps();
    Type(s.change);
    ASSERT_EQ(UndoSteps(), steps_kept + 1) << "not one step";
    ASSERT_NE(Picture(), before.back());
  }
  const ObjectPicture end = Picture();
  EXPECT_EQ(before.front(), start);

  for (size_t i = before.size(); i-- > 0;) {
    SCOPED_TRACE(std::string("undo ") + steps[i].what);
    Type(kUndo);
    ASSERT_EQ(Picture(), before[i]);
  }
  Type(kUndo);  // nothing left to undo
  EXPECT_EQ(Picture(), start);

  for (size_t i = 1; i <= before.size(); i++) {
    SCOPED_TRACE(std::string("redo ") + steps[i - 1].what);
    Type(kRedo);
    ASSERT_EQ(Picture(), i < before.size() ? before[i] : end);
  }
  Type(kRedo);  // nothing left to redo
  EXPECT_EQ(Picture(), end);
}

// Presses of one move key in a row are one step; any other key between them ends the run.
TEST_F(History, ARunOfOneMoveKeyIsOneStep) {
  struct Case {
    const char* name;
    std::string keys;  // typed, then one undo
    int oz, ox;        // dot 0 after the undo, whole numbers
  } cases[] = {
      {"three presses", "888", 0, 0},
      {"another move key starts a step", "8866", 20, 0},
      {"a rotation key between ends the run", "88x8", 20, 0},
      {"a key without a command ends the run too", "88\r8", 20, 0},
      {"undo ends the run", "88" + kUndo + "8", 0, 0},
      {"presses past the bound stay in the run", std::string(55, '8'), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewObject();
    ClearHistory();
    Type(c.keys + kUndo);
    EXPECT_EQ(DotObject[0].oz, FromInt(c.oz));
    EXPECT_EQ(DotObject[0].ox, FromInt(c.ox));
  }
}

// A command that leaves the object as it was is no step: undo then takes back the change
// before it.
TEST_F(History, CommandsThatChangeNothingLeaveNoStep) {
  fs::create_directory("folder.k10");
  struct Case {
    const char* name;
    std::string keys;
  } cases[] = {
      {"polygon creation declined", "Cn"},
      {"scaling declined", "Sn"},
      {"scaling by 1", "Sy1\r"},
      {"the file menu left with another key", "fx"},
      {"a load refused", "flfolder.k10\r "},
      {"a load of a missing file", "flmissing.k10\r "},
      {"a save", "fssaved.k10\r "},
      {"selections there and back, rotation, distance", "nnNPxXr<>."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewObject();
    ClearHistory();
    Type("c8");  // two steps: a dot created, then moved
    const ObjectPicture moved = Picture();
    Type(c.keys);
    EXPECT_EQ(Picture(), moved);
    Type(kUndo);
    EXPECT_EQ(NumOfDots, 2);
    EXPECT_EQ(DotObject[1].oz, 0) << "the undo did not take back the move";
  }
}

// The newest 100 steps are kept; a change after an undo drops the steps it could redo.
TEST_F(History, HundredStepsAreKeptAndANewChangeEndsRedo) {
  Type(std::string(101, 'c'));
  ASSERT_EQ(NumOfDots, 102);
  Type(std::string(110, kUndo[0]));
  EXPECT_EQ(NumOfDots, 2);
  Type(std::string(110, kRedo[0]));
  EXPECT_EQ(NumOfDots, 102);

  Type(kUndo + kUndo + "8");
  EXPECT_EQ(NumOfDots, 100);
  Type(kRedo);
  EXPECT_EQ(NumOfDots, 100);
  EXPECT_EQ(DotObject[CurrentDot].oz, FromInt(10));
}

// After an undo or a redo the frame is drawn as after a load: the normals are worked out
// again in the polygon view.
TEST_F(History, UndoAndRedoRecomputeTheNormals) {
  auto normal = [] {
    return std::vector<Fixedpoint>{Polygon[0].normalox, Polygon[0].normaloy, Polygon[0].normaloz};
  };
  Type("c6c8Cy3\r0\r1\r2\r5\r");
  ASSERT_EQ(NumOfPolygons, 1);
  const std::vector<Fixedpoint> flat = normal();
  Type("+++");  // the triangle's third corner toward the viewer
  const std::vector<Fixedpoint> tilted = normal();
  ASSERT_NE(tilted, flat);
  for (const auto& [key, expected] : {std::pair{kUndo, flat}, std::pair{kRedo, tilted}}) {
    SCOPED_TRACE(key == kUndo ? "undo" : "redo");
    Polygon[0].normalox = Polygon[0].normaloy = Polygon[0].normaloz = 12345;
    Type(key);
    EXPECT_EQ(normal(), expected);
  }
}

}  // namespace
