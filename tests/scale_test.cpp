// The scaling dialog on the text screen.
#include "edit/scale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "geometry/fixedl.h"
#include "platform/machine/machine.h"
#include "render/palette.h"
#include "state/state.h"
#include "tests/test_support.h"

namespace {

// Rows are read without their trailing blanks.
constexpr const char* kRatioPrompt = "Enter ratio to scale object (ratio must be > 0.0):";
// A coordinate is kept in units of 1/65536, so 32768.0 is 2^31 units, one more than a signed
// 32-bit number holds.
constexpr const char* kRefusal = "That ratio would take a coordinate to 32768.0 or more.";

// Raw units, not rounded values, are compared, so a result that is off by 1/65536 fails a test.
struct Coords {
  Fixedpoint ox, oy, oz;
  bool operator==(const Coords&) const = default;
};

// GoogleTest finds this by the argument's type and prints failed comparisons in whole units: 98304
// shows as 1.5.
void PrintTo(const Coords& c, std::ostream* os) {
  *os << "(" << c.ox / 65536.0 << ", " << c.oy / 65536.0 << ", " << c.oz / 65536.0 << ")";
}

class ScaleTest : public EditorTest {
 protected:
  void SetDots(std::initializer_list<Coords> dots) {
    NumOfDots = 0;
    for (const Coords& d : dots) {
      DotObject[NumOfDots].ox = d.ox;
      DotObject[NumOfDots].oy = d.oy;
      DotObject[NumOfDots].oz = d.oz;
      NumOfDots++;
    }
  }

  static Coords Dot(int i) { return {DotObject[i].ox, DotObject[i].oy, DotObject[i].oz}; }

  // A match must begin at column 0, but what follows is free, so a prompt still counts with the
  // typed answer after it.
  int RowsStartingWith(const std::string& text) {
    int n = 0;
    for (int r = 0; r < kTextRows; r++)
      if (TextRow(r).rfind(text, 0) == 0) n++;
    return n;
  }
};

// The cast cuts toward zero. The values the tests pass are exact in 1/65536 steps, so nothing is
// lost: F(0.25) is 16384.
constexpr Fixedpoint F(double v) { return static_cast<Fixedpoint>(v * 65536.0); }

// For 1.1, a raw -3 gives -3 * 72089 / 65536 = -3.3, which floors to -4, while +3 gives 3. For
// 0.333333 the factor is 21845, so 3.0 becomes 3 * 21845 = 65535, one unit short of 1.0.
TEST_F(ScaleTest, RatioMultipliesEveryCoordinate) {
  struct Case {
    const char* name;
    const char* ratio;
    Coords before, after;
  } cases[] = {
      {"2.0", "2.0", {F(100), F(-50), F(0.25)}, {F(200), F(-100), F(0.5)}},
      {"0.5", "0.5", {F(3), F(-3), F(1)}, {F(1.5), F(-1.5), F(0.5)}},
      // f = 72089: the factor is truncated, then the product floors.
      {"1.1", "1.1", {F(100), -3, 3}, {7208900, -4, 3}},
      {"0.333333", "0.333333", {F(3), F(-3), 0}, {65535, -65535, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDots({c.before, {0, 0, 0}});
    // S opens the dialog from the editor and y confirms it. Tests that call ScaleObject directly
    // leave out the S.
    backend.PushKeys(std::string("Sy") + c.ratio + "\r");
    Frames(1);
    EXPECT_EQ(Dot(0), c.after);
    EXPECT_EQ(Dot(1), (Coords{0, 0, 0}));
    EXPECT_EQ(machine.mode, VideoMode::Graphics);
    EXPECT_EQ(std::memcmp(machine.palette, kob10palette, sizeof machine.palette), 0);
  }
  // 110.0 would be 7208960. The truncated factor leaves 100 * 1.1 60 units short, so its whole
  // part is 109.
  EXPECT_EQ(IntPart(7208900), 109);
}

TEST_F(ScaleTest, AnyKeyButYesLeavesTheObject) {
  for (const char* key : {"n", "\r", "q"}) {
    SCOPED_TRACE(key);
    SetDots({{F(3), F(4), F(5)}});
    backend.PushKeys(std::string("S") + key);
    Frames(1);
    EXPECT_EQ(Dot(0), (Coords{F(3), F(4), F(5)}));
    EXPECT_EQ(machine.mode, VideoMode::Graphics);
  }
}

TEST_F(ScaleTest, RatioThatIsNotPositiveIsAskedAgain) {
  SetDots({{F(3), F(4), F(5)}});
  // One prompt comes first and one more after each of 0, -1 and word, which makes the four counted
  // below.
  backend.PushKeys("y0\r-1\rword\r\r");
  EXPECT_THROW(ScaleObject(), ScriptExhausted);  // the empty line only waits on: 4 prompts
  EXPECT_EQ(TextRow(0), "Scale Object");
  EXPECT_EQ(TextRow(1), "============");
  EXPECT_EQ(RowsStartingWith(kRatioPrompt), 4);
  EXPECT_EQ(Dot(0), (Coords{F(3), F(4), F(5)}));

  backend.PushKeys("Sy0\r-1\rword\r2\r");
  Frames(1);
  EXPECT_EQ(Dot(0), (Coords{F(6), F(8), F(10)}));
}

// The ratio is read as scanf reads it: blank lines are skipped, and the rest of a line
// answers the prompt that asks again. Keys after the line are left for the editor.
TEST_F(ScaleTest, RatioIsReadAsScanfReadsIt) {
  // In the first case 0 is refused, 3 is taken from the same line at the second prompt, and "2\r"
  // stays unread.
  struct Case {
    const char* name;
    std::string keys;
    double ratio;
    int prompts;
    std::string left;
  } cases[] = {
      {"the rest of the line answers the prompt again", "0 3\r2\r", 3, 2, "2\r"},
      {"empty lines print no prompt", "\r\r  \r2\r", 2, 1, ""},
      {"a line without a number is dropped whole", "word 5\r2\r", 2, 2, ""},
      {"blanks around the number", "  4  \r", 4, 1, ""},
      {"a negative number before the ratio", "-1 0.5\r", 0.5, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDots({{F(2), F(-4), F(8)}});
    backend.PushKeys("y" + c.keys);
    ScaleObject();
    EXPECT_EQ(Dot(0), (Coords{F(2 * c.ratio), F(-4 * c.ratio), F(8 * c.ratio)}));
    EXPECT_EQ(RowsStartingWith(kRatioPrompt), c.prompts);
    // Unread keys can be in the machine's queue or still in the backend's script. The queued ones
    // were sent first, so they go in front.
    std::string left;
    while (KeyWaiting()) left += static_cast<char>(PopKeyByte());
    left.append(backend.keys.begin(), backend.keys.end());
    backend.keys.clear();
    EXPECT_EQ(left, c.left);
  }
}

// The limit is the same on both sides: -16384 * 2 is refused although -32768.0 itself would fit.
// The factor has to fit too: 0.5 * 40000 is only 20000, yet 40000 is refused.
TEST_F(ScaleTest, RatioThatWouldWrapIsRefused) {
  struct Case {
    const char* name;
    Coords dot;
    const char* ratio;
  } cases[] = {
      {"past the top", {F(20000), 0, 0}, "2"},
      {"down to -32768.0", {0, F(-16384), 0}, "2"},
      {"a factor beyond 16.16", {0, 0, F(0.5)}, "40000"},
      {"a factor of exactly 32768.0, which would wrap to -32768.0", {0, 0, F(0.5)}, "32768"},
      {"infinity", {0, 0, F(1)}, "inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Small enough that only the case's own dot or factor is out of range.
    SetDots({{F(0.25), F(0.25), F(0.25)}, c.dot});
    backend.PushKeys(std::string("y") + c.ratio + "\r");
    EXPECT_THROW(ScaleObject(), ScriptExhausted);  // asked again
    EXPECT_EQ(RowsStartingWith(kRefusal), 1);
    EXPECT_EQ(RowsStartingWith(kRatioPrompt), 2);
    // This dot comes before the one out of range and could be scaled by itself in the finite
    // cases. Finding it unchanged shows that a refusal leaves no half-scaled object.
    EXPECT_EQ(Dot(0), (Coords{F(0.25), F(0.25), F(0.25)}));
    EXPECT_EQ(Dot(1), c.dot);
  }
}

// Doubling gives 32766 and -32767, close to the limit on either side and still accepted.
TEST_F(ScaleTest, RatioUpToTheLimitIsTaken) {
  SetDots({{F(16383), F(-16383.5), 0}});
  backend.PushKeys("Sy2\r");
  Frames(1);
  EXPECT_EQ(Dot(0), (Coords{F(32766), F(-32767), 0}));
}

}  // namespace
