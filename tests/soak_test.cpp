// One million random key bytes from a fixed seed through the real key table and every
// dialog, with the rules of the data model checked after every frame; at the end the
// object is saved, replaced and loaded back through the file menu, and must be the same.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/editor.h"
#include "fuzz/editor_case.h"
#include "geometry/fixedl.h"
#include "platform/headless/headless.h"
#include "platform/machine/machine.h"
#include "state/state.h"
#include "tests/invariants.h"
#include "tests/scratch_dir.h"

namespace {

constexpr long kKeyBytes = 1000000;
constexpr uint32_t kSeed = 20261222;

// The frame's key comes three times in four from the key table's commands (creation weighted
// above undo and erasing, so that objects grow) and otherwise from all 256 byte values; 'f'
// comes only from the latter, so the file menu stays a rare visitor. Keys that a dialog waits
// for are mostly digits, Enter and 'y', so that answers end and polygons get made.
std::string CommandKeys() {
  std::string keys;
  for (const Command& command : Commands())
    if (command.key != 'f') keys.push_back(static_cast<char>(command.key));
  return keys + "cccCCCCCCC";
}

const std::string kCommandKeys = CommandKeys();
const std::string kAnswerKeys = "0123456789\r\r\r\r\r\r\r\ryyyyyyyy";

bool Pickable(const DotTYPE& d) { return d.sx >= 0 && d.sx < 320 && d.sy >= 0 && d.sy < 240; }

// Types random keys on demand, whenever the editor wants one, and answers every mouse pick
// with a click on a dot that lies on the screen.
class SoakBackend : public HeadlessBackend {
 public:
  explicit SoakBackend(uint32_t seed) : rng_(seed) {}

  // The frame's own key. Polygon creation by mouse can only end with a click on a dot, so
  // 'C' is not typed while the mouse is in use and no dot lies on the screen.
  void TypeFrameKey() {
    uint8_t key;
    do key = NextKey(kCommandKeys);
    while (key == 'C' && UseMouse == 1 && !AnyPickableDot());
    Type(key);
  }
  void WaitForKey() override {
    if (feeding && keys.empty() && !KeyWaiting()) Type(NextKey(kAnswerKeys));
    HeadlessBackend::WaitForKey();
  }
  void WaitForMouse() override {
    if (feeding && mouse.empty()) ClickOnADot();
    HeadlessBackend::WaitForMouse();
  }

  bool feeding = true;
  long typed = 0;

 private:
  // The shell must not start and file names must stay in the work directory, as under the
  // fuzzer: no 'd' or 'D' right after 'f', and no '/'.
  uint8_t NextKey(const std::string& likely) {
    for (;;) {
      const uint8_t key = rng_() % 4 == 0 ? static_cast<uint8_t>(rng_() % 256)
                                          : static_cast<uint8_t>(likely[rng_() % likely.size()]);
      if (key == '/' || ((key == 'd' || key == 'D') && last_ == 'f')) continue;
      return key;
    }
  }
  void Type(uint8_t key) {
    PushKey(key);
    last_ = key;
    typed++;
  }
  bool AnyPickableDot() const {
    for (int i = 0; i < NumOfDots; i++)
      if (Pickable(DotObject[i])) return true;
    return false;
  }
  // To the top-left corner, then onto the dot with the button down, then release.
  void ClickOnADot() {
    std::vector<int> candidates;
    for (int i = 0; i < NumOfDots; i++)
      if (Pickable(DotObject[i])) candidates.push_back(i);
    if (candidates.empty()) return;
    const DotTYPE& d = DotObject[candidates[rng_() % candidates.size()]];
    PushMouse(-1000, -1000, 0);
    PushMouse(d.sx, d.sy, 1);
    PushMouse(0, 0, 0);
  }

  std::mt19937 rng_;
  uint8_t last_ = 0;
};

struct SavedObject {
  std::vector<int> coords;                 // integer parts, three per dot
  std::vector<std::vector<int>> polygons;  // vertex list, then the colour
};

SavedObject WhatAFileHolds() {
  SavedObject s;
  for (int i = 0; i < NumOfDots; i++)
    for (Fixedpoint c : {DotObject[i].ox, DotObject[i].oy, DotObject[i].oz}) s.coords.push_back(IntPart(c));
  for (int p = 0; p < NumOfPolygons; p++) {
    std::vector<int> v(Polygon[p].vertex, Polygon[p].vertex + Polygon[p].NumOfVertices);
    v.push_back(Polygon[p].color);
    s.polygons.push_back(v);
  }
  return s;
}

long ExpectedFileSize() {
  long size = 4 + 6L * NumOfDots;
  for (int p = 0; p < NumOfPolygons; p++) size += 4 + 2L * Polygon[p].NumOfVertices;
  return size;
}

class Soak : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallBackend(&backend);
    editorcase::StartWithoutIntro();
  }
  void TearDown() override { InstallBackend(nullptr); }

  // One frame with the rules checked; false once a rule broke.
  bool Frame() {
    RunEditor();
    frames++;
    if (!GuardsIntact()) {
      ADD_FAILURE() << "frame " << frames << ": guard bytes overwritten";
      return false;
    }
    const std::string why = BrokenInvariant(VertexRule::AnySlot);
    if (!why.empty()) {
      ADD_FAILURE() << "frame " << frames << " after " << backend.typed << " keys: " << why;
      return false;
    }
    // Quitting ends the program; here the soak simply goes on with the next frame.
    if (time_to_quit) quits++, time_to_quit = 0;
    return true;
  }

  // Types the keys and runs frames until all of them are used.
  void Run(const std::string& keys) {
    backend.PushKeys(keys);
    while (!backend.keys.empty() || KeyWaiting())
      if (!Frame()) return;
  }

  SoakBackend backend{kSeed};
  long frames = 0, quits = 0;
};

TEST_F(Soak, MillionRandomKeysKeepTheObjectSoundAndItSurvivesSaveAndLoad) {
  PrivateWorkDir work;
  while (backend.typed < kKeyBytes) {
    backend.TypeFrameKey();
    if (!Frame()) return;
  }
  backend.feeding = false;
  RecordProperty("frames", frames);
  RecordProperty("quits", quits);

  // The final save goes to an empty directory, so that the listing shows a single file.
  PrivateWorkDir final_dir;
  const SavedObject saved = WhatAFileHolds();
  const long size = ExpectedFileSize();
  Run("fssoak.k10\rx");
  struct stat st;
  ASSERT_EQ(stat("soak.k10", &st), 0) << "the save dialog wrote no file";
  EXPECT_EQ(st.st_size, size);

  Run("fn");
  ASSERT_EQ(NumOfDots, 1);
  Run("flsoak.k10\rx");
  const SavedObject loaded = WhatAFileHolds();
  EXPECT_EQ(loaded.coords, saved.coords);
  EXPECT_EQ(loaded.polygons, saved.polygons);
  EXPECT_EQ(CurrentDot, 0);
  EXPECT_EQ(CurrentPolygon, 0);
}

}  // namespace
