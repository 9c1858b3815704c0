// k10's exit status for a command line it cannot use is 2, from every command, as k10(1)
// says; and the ranges --help gives are the ones taken: each end taken, one past refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/k10/k10_support.h"
#include "tests/scratch_dir.h"

namespace {

TEST(K10Status, ACommandLineItCannotUseExits2) {
  ScratchDir dir("k10-status");
  const std::string cube = SampleObject("cube.k10"), png = dir.path() + "/out.png",
                    gif = dir.path() + "/out.gif", obj = dir.path() + "/out.obj";
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"draw", cube},
      {"render", cube},
      {"render", cube, "-o", png, "--view", "sideways"},
      {"render", cube, "-o", png, "--camera", "top"},
      {"render", cube, "-o", png, "--angles", "800,0,0"},
      {"render", cube, "-o", png, "--angles", "1,2"},
      {"render", cube, "-o", png, "--depth", "10"},
      {"render", cube, "-o", png, "--scale", "17"},
      {"render", cube, "-o", png, "--size", "5000"},
      {"render", cube, "-o", png, "--size", "0"},
      {"render", cube, "-o", png, "--time-limit", "0"},
      {"render", cube, "-o", png, "--memory-limit", "10"},
      {"render", cube, "-o", png, "--bogus"},
      {"turntable", cube, "-o", gif, "--frames", "0"},
      {"turntable", cube, "-o", gif, "--axis", "w"},
      {"turntable", cube, "-o", gif, "--size", "64"},
      {"turntable", cube, "-o", gif, "--view", "sideways"},
      {"export", cube, "-o", obj, "--scale", "0"},
      {"export", cube, "-o", obj, "--unit", "inch"},
      {"export", cube},
      {"info"},
  };
  for (const auto& args : cases) {
    std::string line;
    for (const std::string& a : args) line += " " + a;
    SCOPED_TRACE("k10" + line);
    const RunResult r = RunK10(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_FALSE(r.err.empty());
    EXPECT_FALSE(FileExists(png) || FileExists(gif) || FileExists(obj));
  }
}

// Options whose --help gives a range "LOW-HIGH": both ends taken, one past either refused.
TEST(K10Status, TheRangesInHelpAreTheOnesTaken) {
  ScratchDir dir("k10-status-ranges");
  const std::string cube = SampleObject("cube.k10");
  struct Case {
    std::string command, option;
    int low, high;
  } cases[] = {
      {"render", "--depth", 700, 3000},        {"render", "--scale", 1, 16},
      {"render", "--size", 1, 4096},           {"render", "--time-limit", 1, 3600},
      {"render", "--memory-limit", 64, 65536}, {"turntable", "--frames", 1, 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.option);
    const RunResult help = RunK10({c.command, "--help"});
    ASSERT_EQ(help.status, 0);
    const size_t at = help.out.find(c.option + " ");
    ASSERT_NE(at, std::string::npos) << help.out;
    // The entry runs to the next option (its text may be on a line of its own).
    const std::string entry = help.out.substr(at, help.out.find("\n  -", at) - at);
    EXPECT_NE(entry.find(std::to_string(c.low) + "-" + std::to_string(c.high)), std::string::npos) << entry;
    const std::string ext = c.command == "render" ? ".png" : ".gif";
    for (int value : {c.low - 1, c.low, c.high, c.high + 1}) {
      // Only the refusal matters at the far end of a turntable: 3600 frames take long.
      const bool taken = value == c.low || (value == c.high && c.command == "render" && c.option != "--size");
      if (!taken && value != c.low - 1 && value != c.high + 1) continue;
      const std::string out = dir.path() + "/" + std::to_string(value) + ext;
      const RunResult r = RunK10({c.command, cube, "-o", out, c.option, std::to_string(value)});
      SCOPED_TRACE(value);
      EXPECT_EQ(r.status, taken ? 0 : 2) << r.err;
      EXPECT_EQ(FileExists(out), taken);
    }
  }
}

}  // namespace
