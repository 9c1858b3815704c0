#include "app/editor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/fixedl.h"
#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"
#include "render/palette.h"
#include "state/state.h"
#include "tests/temp_root.h"
#include "tests/test_support.h"

namespace {

constexpr Fixedpoint kOne = 65536;

class Editor : public EditorTest {
 protected:
  void Type(const std::string& keys) {
    backend.PushKeys(keys);
    Frames(static_cast<int>(keys.size()));
  }
};

TEST_F(Editor, DistanceKeysStepAndClamp) {
  struct Case {
    const char* name;
    std::string keys;
    int depth;
  } cases[] = {
      {"one push away", "<", 1124},
      {"twenty pushes reach 3000", std::string(20, '<'), 3000},
      {"a further push stays", std::string(21, '<'), 3000},
      {"then one closer", std::string(21, '<') + ">", 2900},
      {"then back to the default", std::string(21, '<') + ">.", 1024},
      {"three closer", ">>>", 724},
      {"four closer reach 700", ">>>>", 700},
      {"from 700 one away", ">>>><", 800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Depth = 1024 * kOne;
    Type(c.keys);
    EXPECT_EQ(Depth, c.depth * kOne);
  }
}

TEST_F(Editor, RotationSwitches) {
  struct Case {
    const char* name;
    std::string keys;
    int x, y, z;
  } cases[] = {
      {"x", "x", 1, 0, 0},       {"y", "y", 0, 1, 0},          {"z", "z", 0, 0, 1},
      {"all", "a", 1, 1, 1},     {"all but z", "aZ", 1, 1, 0}, {"all off", "aA", 0, 0, 0},
      {"X off", "xyX", 0, 1, 0}, {"Y off", "aY", 1, 0, 1},     {"reset", "ar", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAngles();
    Type(c.keys);
    EXPECT_EQ(XRotation, c.x);
    EXPECT_EQ(YRotation, c.y);
    EXPECT_EQ(ZRotation, c.z);
  }
}

// A switch shows from the frame of its key on; every frame renders and flips, key or not.
TEST_F(Editor, OneKeyPerFrameAndEveryFrameFlips) {
  backend.PushKeys("xy");
  const unsigned visible = VisiblePageOffs;
  Frames(1);
  EXPECT_EQ(XRotation, 1);
  EXPECT_EQ(YRotation, 0);
  EXPECT_EQ(DotXAngle, 4);
  EXPECT_NE(VisiblePageOffs, visible);
  Frames(1);
  EXPECT_EQ(YRotation, 1);
  EXPECT_EQ(DotYAngle, 4);
  Frames(3);
  EXPECT_EQ(DotXAngle, 20);
  EXPECT_EQ(VisiblePageOffs, visible == kPage0Offs ? kPage1Offs : kPage0Offs);
  EXPECT_EQ(CalculationNeeded, 0);
}

// A frame moves when anything a later picture depends on changed, seen or not: each word of
// the state, down to the last vertex slot of the last polygon, and only then.
TEST_F(Editor, AFrameMovesWhenAnyWordOfTheStateChanged) {
  struct Case {
    const char* name;
    void (*change)();
  } cases[] = {
      {"an angle", [] { DotXAngle += 4; }},
      {"the distance", [] { Depth += 1; }},
      {"the view", [] { ViewMode = kWireframeView; }},
      {"the picking cursor", [] { my += 1; }},
      {"the last dot's z", [] { DotObject[NumOfDots - 1].oz += 1; }},
      {"the last dot's colour", [] { DotObject[NumOfDots - 1].color += 1; }},
      {"the polygon's count", [] { Polygon[NumOfPolygons - 1].NumOfVertices = 2; }},
      {"the first vertex", [] { Polygon[NumOfPolygons - 1].vertex[0] = 1; }},
      {"the last vertex slot", [] { Polygon[NumOfPolygons - 1].vertex[kMaxVertices - 1] = 7; }},
      {"the polygon's ramp", [] { Polygon[NumOfPolygons - 1].color += 1; }},
      {"the polygon's highlight", [] { Polygon[NumOfPolygons - 1].Highlighted ^= 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    NumOfDots = 3;
    for (int i = 0; i < 3; i++) {
      DotObject[i] = DotTYPE{};
      DotObject[i].ox = i * kOne;
      DotObject[i].color = 15;
    }
    NumOfPolygons = 1;
    Polygon[0] = PolygonTYPE{};
    Polygon[0].NumOfVertices = 3;
    for (int i = 0; i < 3; i++) Polygon[0].vertex[i] = i;
    Polygon[0].color = 2;
    XRotation = YRotation = ZRotation = 0;
    Frames(2);
    const uint64_t before = backend.moving_retraces;
    Frames(1);
    EXPECT_EQ(backend.moving_retraces, before) << "a frame that changed nothing moved";
    c.change();
    Frames(1);
    EXPECT_EQ(backend.moving_retraces, before + 1);
  }
}

TEST_F(Editor, ResetStopsAndShowsTheFrontView) {
  Type("a");
  Frames(10);
  Type("r");
  EXPECT_EQ(DotXAngle + DotYAngle + DotZAngle, 0);
  EXPECT_EQ(XRotation + YRotation + ZRotation, 0);
}

// A keystroke script through the real key table.
TEST_F(Editor, DotEditingScript) {
  Type("8");
  EXPECT_EQ(DotObject[0].oz, 10 * kOne);
  Type("c4");  // a copy at (0, 0, 10) moved left
  EXPECT_EQ(NumOfDots, 2);
  EXPECT_EQ(CurrentDot, 1);
  EXPECT_EQ(DotObject[1].ox, 10 * kOne);
  EXPECT_EQ(DotObject[1].oz, 10 * kOne);
  Type("+-+6");
  EXPECT_EQ(DotObject[1].oy, 10 * kOne);
  EXPECT_EQ(DotObject[1].ox, 0);
  Type("n");
  EXPECT_EQ(CurrentDot, 0);
  EXPECT_EQ(DotObject[0].color, 4);
  EXPECT_EQ(DotObject[1].color, 11);
  Type("2p");
  EXPECT_EQ(DotObject[0].oz, 0);
  EXPECT_EQ(CurrentDot, 1);
  Type("e");
  EXPECT_EQ(NumOfDots, 1);
  EXPECT_EQ(CurrentDot, 0);
  Type("xe");  // erasing the only dot stops the spin
  EXPECT_EQ(XRotation, 0);
  EXPECT_EQ(DotXAngle, 0);
  EXPECT_EQ(DotObject[0].oz, 0);
  EXPECT_EQ(CalculationNeeded, 0);
}

// Keys without a character code arrive as 0 and a scan code; the scan code is dispatched in
// the next frame like the character with that code.
TEST_F(Editor, TwoByteKeys) {
  struct Case {
    const char* name;
    int scan;
    int depth;          // Depth after the key
    int polygon_after;  // CurrentPolygon after the key, from 2 of 3
  } cases[] = {
      {"F2 as <", 0x3C, 1124, 2},
      {"F4 as >", 0x3E, 924, 2},
      {"down arrow as P", 0x50, 1024, 1},
      {"up arrow does nothing", 0x48, 1024, 2},
      {"left arrow does nothing", 0x4B, 1024, 2},
      {"right arrow does nothing", 0x4D, 1024, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    NumOfPolygons = 3;
    CurrentPolygon = 2;
    Polygon[0].Highlighted = 0;
    Polygon[2].Highlighted = 1;
    backend.PushKey(0);
    backend.PushKey(static_cast<uint8_t>(c.scan));
    Frames(1);  // the 0 byte is no command
    EXPECT_EQ(Depth, 1024 * kOne);
    EXPECT_EQ(CurrentPolygon, 2);
    Frames(1);
    EXPECT_EQ(Depth, c.depth * kOne);
    EXPECT_EQ(CurrentPolygon, c.polygon_after);
  }
}

// Insert's and Delete's scan codes are 'R' and 'S': the colour of the current polygon is
// revised, and the scaling dialog opens (answered no here).
TEST_F(Editor, InsertRevisesAndDeleteScales) {
  NumOfPolygons = 1;
  Polygon[0].color = 2;
  backend.PushKey(0);
  backend.PushKey(0x52);
  backend.PushKeys("7\r");
  Frames(2);
  EXPECT_EQ(Polygon[0].color, 7);
  EXPECT_EQ(std::memcmp(machine.palette, kob10palette, 768), 0);

  DotObject[0].ox = 10 * kOne;
  backend.PushKey(0);
  backend.PushKey(0x53);
  backend.PushKeys("n");
  Frames(2);
  EXPECT_EQ(machine.mode, VideoMode::Graphics);
  EXPECT_EQ(DotObject[0].ox, 10 * kOne);
  backend.PushKey(0);
  backend.PushKey(0x53);
  Frames(1);
  EXPECT_THROW(Frames(1), ScriptExhausted);  // waiting for the answer
  EXPECT_EQ(TextRow(0), "Scale Object");
}

// The normals are recomputed only in polygon-view frames after a change; other views clear
// the request in the same frame without computing.
TEST_F(Editor, NormalsFollowCalculationNeeded) {
  NumOfDots = 3;
  DotObject[1].ox = 100 * kOne;
  DotObject[2].oz = 100 * kOne;
  NumOfPolygons = 1;
  Polygon[0] = {};
  Polygon[0].NumOfVertices = 3;
  Polygon[0].vertex[1] = 1;
  Polygon[0].vertex[2] = 2;
  Polygon[0].color = 2;
  Polygon[0].Highlighted = 1;
  constexpr Fixedpoint kMark = 12345;
  struct Case {
    const char* name;
    int view;
    std::string keys;
    bool recomputed;
  } cases[] = {
      {"polygon view, no key", 2, "", false},   {"polygon view, a move", 2, "8", true},
      {"polygon view, an erase", 2, "e", true}, {"polygon view, a selection", 2, "n", false},
      {"dot view, a move", 0, "2", false},      {"wireframe view, a move", 1, "8", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewMode = c.view;
    CalculationNeeded = 0;
    Polygon[0].normalox = Polygon[0].normaloy = Polygon[0].normaloz = kMark;
    backend.PushKeys(c.keys);
    Frames(1);
    const bool untouched =
        Polygon[0].normalox == kMark && Polygon[0].normaloy == kMark && Polygon[0].normaloz == kMark;
    EXPECT_EQ(!untouched, c.recomputed);
    EXPECT_EQ(CalculationNeeded, 0);
    if (c.keys == "e") {
      NumOfDots = 3;
      CurrentDot = 0;
    }
  }
}

TEST_F(Editor, UndoReloadsThePalette) {
  x_set_mode(1, 320);
  x_set_doublebuffer(240);
  Type("U");
  EXPECT_EQ(std::memcmp(machine.palette, kob10palette, 768), 0);
}

// KobMain runs in a directory of its own: the intro reads kob.k10 from the current one.
class EditorMain : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ResetEditorState();  // the state the program is loaded with
    old_dir_ = std::filesystem::current_path();
    std::string pattern = TempPattern("kob-main");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
    EditorTest::TearDown();
  }
  // Little-endian 16-bit values, as object files hold them.
  void WriteIntroObject(const std::vector<int16_t>& values) {
    std::ofstream out("kob.k10", std::ios::binary);
    for (int16_t v : values) {
      out.put(static_cast<char>(v & 0xFF));
      out.put(static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xFF));
    }
  }
  int RunMain() {
    testing::internal::CaptureStdout();
    const int status = KobMain();
    stdout_ = testing::internal::GetCapturedStdout();
    return status;
  }
  std::filesystem::path old_dir_, dir_;
  std::string stdout_;
};

TEST_F(EditorMain, RunsUntilQuitAndLeavesTheExitText) {
  backend.PushKeys("8xfq");
  EXPECT_EQ(RunMain(), 0);
  EXPECT_EQ(ViewMode, 2);  // the editor ran in the polygon view
  EXPECT_EQ(DotObject[0].oz, 10 * kOne);
  EXPECT_EQ(machine.mode, VideoMode::Text);
  const std::string title = TextRow(0);
  EXPECT_EQ(title, "KOB v1.1 - 3D object editor");
  EXPECT_FALSE(TextRow(1).empty());
  EXPECT_FALSE(TextRow(2).empty());
  EXPECT_EQ(TextRow(3), "");
  // The dot moved: the line on its recovery copy comes first, on standard output only.
  const std::string exit_text = title + "\n" + TextRow(1) + "\n" + TextRow(2) + "\n";
  ASSERT_GE(stdout_.size(), exit_text.size());
  EXPECT_EQ(stdout_.substr(stdout_.size() - exit_text.size()), exit_text);
  EXPECT_EQ(stdout_.rfind("The unsaved object was kept in ", 0), 0u) << stdout_;
}

TEST_F(EditorMain, StartsWithTheDefaultObjectWhateverTheIntroLoaded) {
  // Four dots and one triangle.
  WriteIntroObject({4, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 100, 1, 3, 1, 2, 3, 2});
  backend.PushKeys("k");  // ends the intro
  backend.PushKeys("fq");
  EXPECT_EQ(RunMain(), 0);
  EXPECT_EQ(NumOfDots, 1);
  EXPECT_EQ(NumOfPolygons, 0);
  EXPECT_EQ(CurrentDot, 0);
  EXPECT_EQ(DotObject[0].ox | DotObject[0].oy | DotObject[0].oz, 0);
  EXPECT_EQ(DotObject[0].color, 4);
  EXPECT_EQ(XRotation + YRotation + ZRotation, 0);
  EXPECT_EQ(DotXAngle + DotYAngle + DotZAngle, 0);
  EXPECT_EQ(ViewMode, 2);
  EXPECT_EQ(DotObject[1].ox, 100 * kOne);  // the intro's object did arrive, then went
}

}  // namespace
