// k10 info on real files, and the command lines of k10 and kob: help, version, errors.
#include <gtest/gtest.h>

#include "tests/k10/k10_support.h"
#include "tests/scratch_dir.h"

namespace {

// Each dot is shown as X = -ox, Y = oz, Z = oy. Dot (10, 20, 30) becomes (-10, 30, 20) and (-5, 0,
// 7) becomes (5, 7, 0), which gives the ranges expected below.
TEST(K10Info, ReportsInTheAxesThePanelShows) {
  ScratchDir dir("k10-info");
  const std::string file = dir.path() + "/two.k10";
  // Dots (ox, oy, oz) = (10, 20, 30) and (-5, 0, 7); a triangle of ramp 4 and a line of ramp 9.
  WriteValues(file, {2, 10, 20, 30, -5, 0, 7, 2, 3, 0, 1, 0, 4, 2, 0, 1, 9});
  const RunResult text = RunK10({"info", file});
  EXPECT_EQ(text.status, 0) << text.err;
  // The two-vertex line counts among the 2 polygons and under its colour, and once more as a
  // polygon of fewer than 3 vertices. It does not make the file invalid: the status stays 0.
  EXPECT_EQ(text.out, file +
                          ": 2 dots, 2 polygons\n"
                          "  X -10 to 5, Y 7 to 30, Z 0 to 20\n"
                          "  colours: 4 (1 polygon) 9 (1 polygon)\n"
                          "  polygons with fewer than 3 vertices: 1\n");
  // The whole text is compared, so a change to key order, spacing or line breaks fails here even
  // when the values still agree.
  const RunResult json = RunK10({"info", "--json", file});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out,
            "[\n  {\"file\": \"" + file +
                "\", \"status\": \"valid\", \"dots\": 2, \"polygons\": 2, \"polygons_under_3_vertices\": 1, "
                "\"bounds\": {\"min\": [-10, 7, 0], \"max\": [5, 30, 20]}, \"colours\": {\"4\": 1, \"9\": "
                "1}}\n]\n");
}

// Status 0 is a valid file, 1 a file that was read but breaks the data model, 2 a file that could
// not be read. Given several files, the highest status wins.
TEST(K10Info, ExitStatusSaysValidOutsideTheModelOrUnreadable) {
  ScratchDir dir("k10-info-status");
  const std::string d = dir.path() + "/";
  WriteValues(d + "no_dots.k10", {0, 0});
  // One dot, then one triangle on dots 0, 0 and 5 in ramp 1. Only index 0 exists, so index 5 is
  // out of range.
  WriteValues(d + "bad_index.k10", {1, 0, 0, 0, 1, 3, 0, 0, 5, 1});
  // The count promises 3 dots, which need 9 coordinates, but a single value follows it.
  WriteValues(d + "short.k10", {3, 0});
  struct Case {
    const char* name;
    std::vector<std::string> files;
    int status;
    const char* says;
  } cases[] = {
      {"valid sample", {SampleObject("kob.k10")}, 0, "104 dots, 97 polygons"},
      {"no dots", {d + "no_dots.k10"}, 1, "the dot count is not between 1 and 300"},
      {"index past the dots", {d + "bad_index.k10"}, 1, "1 polygon was left out: it uses a dot"},
      {"ends too early", {d + "short.k10"}, 1, "ends too early"},
      {"missing", {d + "none.k10"}, 2, "cannot open it"},
      {"a folder", {dir.path()}, 2, "not a regular file"},
      // A regular file that opens but cannot be read: the process's own memory at address 0.
      {"read fails", {"/proc/self/mem"}, 2, "unreadable: /proc/self/mem: The file could not be read."},
      {"worst of several", {SampleObject("cube.k10"), d + "none.k10", d + "no_dots.k10"}, 2, "8 dots"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"info"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    const RunResult r = RunK10(args);
    // The last case mixes statuses 0, 2 and 1 and expects 2. Its text, "8 dots", shows that a bad
    // file does not stop the report on a good one.
    EXPECT_EQ(r.status, c.status);
    // The message is looked for in standard output even when the status is 1 or 2, since info
    // reports a bad file there as part of its result.
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    // Index 0 holds "info", so the option lands between the subcommand and the files. The output
    // format must not change the status.
    args.insert(args.begin() + 1, "--json");
    EXPECT_EQ(RunK10(args).status, c.status);
  }
}

// A command line that succeeds writes to standard output alone; one that is refused gives status 2
// and a single line on standard error.
TEST(CommandLines, HelpAndVersionAndOneSentenceErrors) {
  ScratchDir dir("k10-cli");
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    int status;
    const char* out;            // expected at the start of standard output, or null
    const char* err = nullptr;  // expected as standard error, or null
  } cases[] = {
      {"k10 --help", K10_BINARY, {"--help"}, 0, "k10: show, convert and import"},
      {"k10 --version", K10_BINARY, {"--version"}, 0, "k10 1."},
      {"k10 render --help", K10_BINARY, {"render", "--help"}, 0, "a picture of an object"},
      {"kob --help", KOB_BINARY, {"--help"}, 0, "KOB, a keyboard-driven editor"},
      {"kob --version", KOB_BINARY, {"--version"}, 0, "kob 1."},
      {"k10 without a command", K10_BINARY, {}, 2, nullptr},
      {"k10 unknown command",
       K10_BINARY,
       {"paint"},
       2,
       nullptr,
       "k10: paint is not a subcommand: give info, render, turntable, export or import (see k10 --help).\n"},
      {"k10 render without -o", K10_BINARY, {"render", "x.k10"}, 2, nullptr},
      {"k10 render bad view",
       K10_BINARY,
       {"render", SampleObject("cube.k10"), "-o", "x.png", "--view", "solid"},
       2,
       nullptr},
      {"k10 render bad angles",
       K10_BINARY,
       {"render", SampleObject("cube.k10"), "-o", "x.png", "--angles", "1,2"},
       2,
       nullptr},
      {"k10 turntable bad axis",
       K10_BINARY,
       {"turntable", SampleObject("cube.k10"), "-o", "x.gif", "--axis", "w"},
       2,
       nullptr},
      {"k10 turntable with --size",
       K10_BINARY,
       {"turntable", SampleObject("cube.k10"), "-o", "x.gif", "--size", "64"},
       2,
       nullptr},
      {"kob unknown option", KOB_BINARY, {"--frobnicate"}, 2, nullptr},
      {"kob two files", KOB_BINARY, {"a.k10", "b.k10"}, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The :: is needed: inside a test body a plain Run would find the member of testing::Test.
    // Running in the scratch directory puts relative names such as x.png there.
    const RunResult r = ::Run(c.program, c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.out) {
      // rfind from position 0 can match only at the very start, so this is a prefix test and the
      // rest of the text may change freely.
      EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
      EXPECT_EQ(r.err, "");
    } else {
      // One newline in all, and that one last after a full stop, means the error is exactly one
      // line ending as a sentence.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(r.err.substr(r.err.size() - 2), ".\n") << r.err;
    }
    if (c.err) {
      EXPECT_EQ(r.err, c.err);
    }
  }
  // A refused command must leave no picture behind. No case removes files, so one check after the
  // loop covers them all.
  EXPECT_FALSE(FileExists(dir.path() + "/x.png"));
  EXPECT_FALSE(FileExists(dir.path() + "/x.gif"));
}

}  // namespace
