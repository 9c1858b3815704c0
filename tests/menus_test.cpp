/*
 * Drives the editor's menus with scripted keys and checks what they leave behind. Keys go into the
 * backend's queue before the menu function is called, because the function reads its answers from
 * there. The results are then read from the global settings, the text rows, the video mode and the
 * loaded palette. The last test goes through whole editor frames instead, so the menu's own key
 * comes first in the script.
 */
#include "ui/menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/machine/machine.h"
#include "render/palette.h"
#include "state/state.h"
#include "tests/test_support.h"

class Menus : public EditorTest {
 protected:
  bool EditorPalette() { return std::memcmp(machine.palette, kob10palette, 768) == 0; }
};

TEST_F(Menus, OptionsTakeYesOnlyFromLowerOrUpperY) {
  struct Case {
    const char* name;
    std::string keys;
    int info, dots, numbers, highlighting, coarse, mouse;
  };
  // The numbers follow the order of the questions. CoarseMode runs opposite to the other five: y
  // stores 0 and another key stores 1. In "mixed", the fifth key y gives coarse 0 and the sixth,
  // x, gives mouse 0. The two-byte key needs an explicit length of 6, since a plain C string would
  // end at its leading zero byte; its two bytes each count as a no.
  const Case cases[] = {
      {"Enter for all", "\r\r\r\r\r\r", 0, 0, 0, 0, 1, 0},
      {"y for all", "yyyyyy", 1, 1, 1, 1, 0, 1},
      {"Y for all", "YYYYYY", 1, 1, 1, 1, 0, 1},
      {"mixed", "ynYNyx", 1, 0, 1, 0, 0, 0},
      {"a two-byte key answers two questions", std::string("\0\x3Byyyy", 6), 0, 0, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Start from the opposite of every answer, so each question must write its setting.
    InfoPanelOn = !c.info;
    DotsVisible = !c.dots;
    NumbersVisible = !c.numbers;
    PolygonHighlighting = !c.highlighting;
    CoarseMode = !c.coarse;
    UseMouse = !c.mouse;
    backend.PushKeys(c.keys);
    ChangeOptions();
    EXPECT_EQ(InfoPanelOn, c.info);
    EXPECT_EQ(DotsVisible, c.dots);
    EXPECT_EQ(NumbersVisible, c.numbers);
    EXPECT_EQ(PolygonHighlighting, c.highlighting);
    EXPECT_EQ(CoarseMode, c.coarse);
    EXPECT_EQ(UseMouse, c.mouse);
    EXPECT_FALSE(machine.key_count) << "each question reads exactly one key";
    EXPECT_EQ(machine.mode, VideoMode::Graphics);
  }
}

TEST_F(Menus, OptionsScreenAsksEveryQuestion) {
  backend.PushKeys("yYnyNy");
  ChangeOptions();
  // Each answer is echoed in the case it was typed, so the six rows end in y, Y, n, y, N, y.
  ExpectTextRows({
      "Options",
      "=======",
      "",
      "Do you want the info panel to be visible? (y/n) : y",
      "",
      "In polygon/wireframe mode, do you want visible dots? (y/n) : Y",
      "",
      "In polygon/wireframe mode, do you want visible vertex numbers? (y/n) : n",
      "",
      "In polygon/wireframe mode, do you want highlighting enabled? (y/n) : y",
      "",
      "Do you want coarse dot movement (y/n) : N",
      "",
      "In polygon/wireframe mode, do you want to use the mouse? (y/n) : y",
  });
}

TEST_F(Menus, ViewModeKnowsOnlyLowerCaseLetters) {
  struct Case {
    char key;
    int start_mode, mode, calculation;
  };
  // An unknown key keeps the starting view: P from view 1 stays at 1. The p key requests a
  // calculation even when view 2 is already set.
  const Case cases[] = {
      {'d', 2, 0, 0}, {'w', 0, 1, 0}, {'p', 0, 2, 1}, {'p', 2, 2, 1},
      {'P', 1, 1, 0}, {'D', 1, 1, 0}, {'W', 0, 0, 0}, {'\r', 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " from view " << c.start_mode);
    ViewMode = c.start_mode;
    CalculationNeeded = 0;
    backend.PushKeys(std::string(1, c.key));
    ChangeViewMode();
    EXPECT_EQ(ViewMode, c.mode);
    EXPECT_EQ(CalculationNeeded, c.calculation);
    EXPECT_TRUE(EditorPalette());
  }
  // The screen still shows the last case, whose key was Enter, so no letter follows the colon.
  ExpectTextRows({"CHANGE VIEW MODE", "================", "", "d = Dot mode", "", "w = Wireframe mode", "",
                  "p = Polygon mode", "", "Select new view mode :"});
}

TEST_F(Menus, CameraViewsSetTheAnglesAndStopTheSpin) {
  struct Case {
    char key;
    int x, y, z;
  };
  // The y angles rise in equal steps of 180: front 0, left 180, back 360, right 540.
  const Case cases[] = {
      {'f', 0, 0, 0},   {'F', 0, 0, 0},   {'b', 0, 360, 0},  {'B', 0, 360, 0},   {'l', 0, 180, 0},
      {'L', 0, 180, 0}, {'r', 0, 540, 0}, {'R', 0, 540, 0},  {'a', 540, 0, 0},   {'A', 540, 0, 0},
      {'u', 180, 0, 0}, {'U', 180, 0, 0}, {'x', 10, 20, 30}, {'\r', 10, 20, 30},  // no view: angles kept,
                                                                                  // spin still stopped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    DotXAngle = 10;
    DotYAngle = 20;
    DotZAngle = 30;
    XRotation = YRotation = ZRotation = 1;
    backend.PushKeys(std::string(1, c.key));
    ChangeCameraView();
    EXPECT_EQ(DotXAngle, c.x);
    EXPECT_EQ(DotYAngle, c.y);
    EXPECT_EQ(DotZAngle, c.z);
    EXPECT_EQ(XRotation, 0);
    EXPECT_EQ(YRotation, 0);
    EXPECT_EQ(ZRotation, 0);
    EXPECT_TRUE(EditorPalette());
  }
  // The last case above pressed Enter, so the menu is run again to have a letter echoed.
  backend.PushKeys("u");
  ChangeCameraView();
  ExpectTextRows({"CAMERA VIEW CHANGE MENU", "=======================", "", "[F]ront", "[B]ack", "[L]eft",
                  "[R]ight", "[A]bove", "[U]nder", "", "Which camera view would you like to use? : u"});
}

TEST_F(Menus, FromTheEditorEachMenuLeavesItsPaletteAndAStillObject) {
  struct Case {
    const char* name;
    std::string keys;
  };
  // The camera view must stay last, because the angles checked after the loop are the ones it
  // sets.
  const Case cases[] = {
      {"options", "o\r\r\r\r\r\r"},
      {"view mode", "mw"},
      {"camera view", "va"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XRotation = YRotation = 1;
    Frames(3);
    backend.PushKeys(c.keys);
    // One frame takes the whole script: the first key opens the menu and the rest answer it.
    Frames(1);
    EXPECT_TRUE(EditorPalette());
    EXPECT_EQ(machine.mode, VideoMode::Graphics);
  }
  // The camera view stopped the spin at exactly its angles.
  Frames(2);
  EXPECT_EQ(DotXAngle, 540);
  EXPECT_EQ(DotYAngle, 0);
}
