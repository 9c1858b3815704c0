/*
 * Drives the two-part help display with scripted keys and checks the text screen, the cursor and
 * what is left behind on return to the editor. Two tests supply too few keys, so that the frame
 * ends at a wait and the screen can be examined as it stood. The last one supplies enough keys to
 * leave the help, then checks that video mode, palette and object state are as they should be.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "render/palette.h"
#include "state/state.h"
#include "tests/test_support.h"

namespace {

// All 25 rows of the text screen, blank ones included. Rows count from 0, so the prompt is on row
// 19.
const std::vector<std::string> kFirstScreen = {
    "===---KOB v1.1 Help Screen---===",
    "",
    "? = Help Screen (you are looking at it)",
    "Arrow keys on keypad = up,down,left,right",
    "- on keypad = Move dot away from you",
    "+ on keypad = Move dot toward you",
    "f = File menu (load,save,quit,new,dos shell)",
    "o = Option menu (toggle visible numbers,dots,polygon highlighting,mouse)",
    "n = Select next dot",
    "p = Select Previous dot (last dot if < 0)",
    "c = Create a new dot",
    "e = Erase current dot (if any left)",
    "N = Select next polygon",
    "P = Select Previous polygon",
    "C = Create new prolygon",
    "U = Undo current polygon",
    "R = Revise current polygon's color",
    "S = Scale object",
    "",
    " Hit a key for more",
    "",
    "",
    "",
    "",
    "",
};

// The second part follows the first and scrolls the screen by 12 lines.
std::vector<std::string> SecondScreen() {
  // Rows 12 to 20 stay visible and move to the top. The second part starts at cursor row 21 and
  // has 16 rows, so it would end on row 36; bringing that up to row 24 takes the 12 lines of
  // scrolling.
  std::vector<std::string> rows(kFirstScreen.begin() + 12, kFirstScreen.begin() + 21);
  for (const char* row : {
           "x = Toggle x-axis rotation ON",
           "y = Toggle y-axis rotation ON",
           "z = Toggle z-axis rotation ON",
           "a = Toggle all 3 axis rotation ON",
           "X = Toggle x-axis rotation OFF",
           "Y = Toggle y-axis rotation OFF",
           "Z = Toggle z-axis rotation OFF",
           "A = Toggle all 3 axis rotation OFF",
           "r = Reset rotation toggles and rotation angles",
           "m = Change viewing mode (dots,wireframes,polygons)",
           "v = Camera View change menu",
           "< = Push object into the screen (make it smaller)",
           "> = Push object closer to yourself (make it bigger",
           ". = Push object to default distance from screen",
           "",
           " Hit a key to return to editor",
       })
    rows.push_back(row);
  return rows;
}

class Help : public EditorTest {};

// Running out of keys at a wait stops the frame right there, so each wait can be seen.
TEST_F(Help, FirstPartWaitsWithoutScrolling) {
  // The one key opens the help, leaving none for the first wait.
  backend.PushKeys("?");
  EXPECT_THROW(Frames(1), ScriptExhausted);
  EXPECT_EQ(machine.mode, VideoMode::Text);
  ExpectTextRows(kFirstScreen);
  EXPECT_EQ(machine.cursor_y, 21);
  EXPECT_EQ(machine.cursor_x, 0);
}

TEST_F(Help, SecondPartScrollsTwelveLines) {
  backend.PushKeys("?\r");
  EXPECT_THROW(Frames(1), ScriptExhausted);
  ExpectTextRows(SecondScreen());
  // The last prompt is 30 characters long and the cursor stays right behind it; a line end here
  // would scroll the screen once more.
  EXPECT_EQ(machine.cursor_y, 24);
  EXPECT_EQ(machine.cursor_x, 30);
}

TEST_F(Help, ReturnsToTheGraphicsScreenWithThePaletteAndStateUnchanged) {
  struct Case {
    const char* name;
    // Keys holding a zero byte need an explicit length, or the string would end at that byte. The
    // F5 literal is split before "ab" because a and b are hex digits and would be read as part of
    // the \x3F escape.
    std::string keys;
    // F5 takes two frames: its zero byte uses up the first, and 0x3F, which is the character '?',
    // opens the help in the second.
    int frames;
  } cases[] = {
      {"question mark, Enter, Escape", "?\r\x1b", 1},
      {"F5 acts as ?",
       std::string("\0\x3F"
                   "ab",
                   4),
       2},
      {"a two-byte key supplies both waits", std::string("?\0\x48", 3), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    // With only the x rotation on, the x angle counts the frames. The y angle and the dot's depth
    // get values of their own here, so that a reset or a stray key command would show.
    XRotation = 1;
    DotYAngle = 100;
    DotObject[0].oz = 30 * 65536;
    backend.PushKeys(c.keys);
    Frames(c.frames);
    EXPECT_EQ(machine.mode, VideoMode::Graphics);
    EXPECT_EQ(std::memcmp(machine.palette, kob10palette, 768), 0);
    EXPECT_TRUE(backend.keys.empty() && !KeyWaiting());  // the help keys went nowhere else
    EXPECT_EQ(DotXAngle, 4 * c.frames);                  // one advance per frame, none while the help shows
    EXPECT_EQ(DotYAngle, 100);
    EXPECT_EQ(DotObject[0].oz, 30 * 65536);
    EXPECT_EQ(NumOfDots, 1);
  }
}

}  // namespace
