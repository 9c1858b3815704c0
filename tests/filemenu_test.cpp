// The file menu and its save and load dialogs, driven by keys on the headless machine,
// on real files in a scratch directory.
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/machine.h"
#include "render/palette.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"
#include "ui/filemenu.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const Bytes kNewObject = {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const Bytes kTriangle = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0xFD, 0xFF, 0x01, 0x00,
                         0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x02, 0x00};

class FileMenuTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_TRUE(scratch_.entered());
  }

  static Bytes Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // True when some row of the text screen reads exactly text.
  bool ScreenHasRow(const std::string& text) {
    for (int r = 0; r < kTextRows; r++)
      if (TextRow(r) == text) return true;
    return false;
  }
  std::string Screen() {
    std::string all;
    for (int r = 0; r < kTextRows; r++) all += TextRow(r) + "\n";
    return all;
  }
  bool BackOnGraphicsScreenWithPalette() {
    return machine.mode == VideoMode::Graphics &&
           std::memcmp(machine.palette, kob10palette, sizeof machine.palette) == 0;
  }
  // The files of the scratch directory, to see that no temporary file is left behind.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  CurrentScratchDir scratch_{"kob-files"};
  const std::string& dir_ = scratch_.path();
};

TEST_F(FileMenuTest, MenuShowsItsChoicesAndOtherKeysChangeNothing) {
  for (const char key : {'x', '?', '\r', 'e'}) {
    SCOPED_TRACE(std::string("key ") + key);
    NumOfDots = 2, ViewMode = 2, time_to_quit = 0;
    backend.PushKey(static_cast<uint8_t>(key));
    FileMenu();
    const char* rows[] = {"FILE MENU", "=========",    "",        "[L]oad object", "[S]ave object",
                          "[N]ew object", "[D]os shell", "[Q]uit", ""};
    for (int r = 0; r < 9; r++) EXPECT_EQ(TextRow(r), rows[r]) << r;
    EXPECT_EQ(TextRow(9).substr(0, 22), "Select a menu option :");
    EXPECT_EQ(NumOfDots, 2);
    EXPECT_EQ(ViewMode, 2);
    EXPECT_EQ(time_to_quit, 0);
    EXPECT_TRUE(BackOnGraphicsScreenWithPalette());
  }
}

TEST_F(FileMenuTest, ChoicesWorkInEitherCase) {
  Write("tri.k10", kTriangle);
  struct Case {
    std::string keys;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"q", [] { EXPECT_EQ(time_to_quit, 1); }},
      {"Q", [] { EXPECT_EQ(time_to_quit, 1); }},
      {"n", [] { EXPECT_EQ(NumOfDots, 1); EXPECT_EQ(ViewMode, 0); }},
      {"N", [] { EXPECT_EQ(NumOfDots, 1); EXPECT_EQ(ViewMode, 0); }},
      {"s" "out1\r" " ", [] { EXPECT_EQ(Read("out1").size(), 4u + 6 * 2); }},
      {"S" "out2\r" " ", [] { EXPECT_EQ(Read("out2").size(), 4u + 6 * 2); }},
      {"l" "tri.k10\r" " ", [] { EXPECT_EQ(NumOfDots, 3); EXPECT_EQ(CalculationNeeded, 1); }},
      {"L" "tri.k10\r" " ", [] { EXPECT_EQ(NumOfPolygons, 1); EXPECT_EQ(CalculationNeeded, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    NewObject();
    NumOfDots = 2, ViewMode = 2, time_to_quit = 0, CalculationNeeded = 0;
    backend.PushKeys(c.keys);
    FileMenu();
    c.check();
    EXPECT_TRUE(backend.keys.empty() && !KeyWaiting()) << "every key of the script is used";
    EXPECT_TRUE(BackOnGraphicsScreenWithPalette());
  }
}

TEST_F(FileMenuTest, LoadingEvenAFailedOneAsksForNewNormals) {
  CalculationNeeded = 0;
  backend.PushKeys("lmissing.k10\r ");
  FileMenu();
  EXPECT_TRUE(ScreenHasRow("Cannot open input file."));
  EXPECT_EQ(CalculationNeeded, 1);
}

TEST_F(FileMenuTest, SaveDialogListsObjectFilesAndSaves) {
  Write("b.k10", kNewObject);
  Write("A.K10", kTriangle);
  Write("notes.txt", kNewObject);
  backend.PushKeys("new.k10\r ");
  SaveObject();
  EXPECT_EQ(Read("new.k10"), kNewObject);
  EXPECT_EQ(TextRow(0), "SAVE OBJECT");
  EXPECT_EQ(TextRow(1), "===========");
  EXPECT_EQ(TextRow(3), " Directory of " + dir_);
  EXPECT_EQ(TextRow(5), "A.K10           b.k10");
  EXPECT_EQ(TextRow(6), "        2 file(s)             42 bytes");
  EXPECT_TRUE(ScreenHasRow("Enter filename (filename.K10) : new.k10")) << Screen();
  EXPECT_TRUE(ScreenHasRow("K10 object saved.")) << Screen();
  EXPECT_TRUE(ScreenHasRow("Press any key to return to editor")) << Screen();
  EXPECT_EQ(machine.mode, VideoMode::Graphics);
}

TEST_F(FileMenuTest, SaveUsesTheNameAsTyped) {
  fs::create_directory("sub");
  Write("plain", kTriangle);
  const std::string long_name(100, 'n');
  struct Case {
    const char* name;
    std::string typed;
    const char* message;
    std::string created;   // the file that must then hold the object, if any
  };
  const Case cases[] = {
      {"no extension", "myobject", "K10 object saved.", "myobject"},
      {"longer than 79 characters", long_name, "K10 object saved.", long_name.substr(0, 79)},
      {"empty name", "", "Cannot open output file.", ""},
      {"missing directory", "nodir/x.k10", "Cannot open output file.", ""},
      {"parent is a file", "plain/x.k10", "Cannot open output file.", ""},
      {"a directory", "sub", "Cannot open output file.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend.PushKeys(c.typed + "\r ");
    SaveObject();
    EXPECT_TRUE(ScreenHasRow(c.message)) << Screen();
    if (!c.created.empty()) {
      EXPECT_EQ(Read(c.created), kNewObject);
    }
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"myobject", long_name.substr(0, 79), "plain", "sub"}));
  EXPECT_TRUE(fs::is_empty("sub"));
}

TEST_F(FileMenuTest, SaveReplacesAWholeFileKeepingItsModeAndLinks) {
  Write("old.k10", Bytes(200, 0x55));
  chmod("old.k10", 0640);
  Write("real.k10", Bytes(50, 0x66));
  fs::create_symlink("real.k10", "link.k10");
  for (const char* name : {"old.k10", "link.k10"}) {
    SCOPED_TRACE(name);
    backend.PushKeys(std::string(name) + "\r ");
    SaveObject();
    EXPECT_TRUE(ScreenHasRow("K10 object saved.")) << Screen();
  }
  EXPECT_EQ(Read("old.k10"), kNewObject);
  EXPECT_EQ(fs::status("old.k10").permissions(), fs::perms(0640));
  EXPECT_TRUE(fs::is_symlink("link.k10"));
  EXPECT_EQ(Read("real.k10"), kNewObject);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"link.k10", "old.k10", "real.k10"}));
}

// Root passes over permission bits through CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH; taking
// them out of the effective set (and putting them back) lets a folder's mode stop root as it
// stops a user.
void EnforcePermissions(bool enforce) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
  const uint32_t override_bit = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  if (enforce)
    data[0].effective &= ~override_bit;
  else
    data[0].effective |= data[0].permitted & override_bit;
  ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
}

// A save that cannot be completed keeps the old file. The file-size limit stands in for a
// full disk; /dev/full is a real one.
TEST_F(FileMenuTest, FailedSaveKeepsTheOldFile) {
  const Bytes old(64, 0x77);
  struct Case {
    const char* name;
    std::string target;
    std::function<void()> break_it, mend_it;
    const char* reason;
  };
  rlimit saved_limit;
  getrlimit(RLIMIT_FSIZE, &saved_limit);
  const auto make_read_only = [&] {
    chmod(dir_.c_str(), 0500);
    EnforcePermissions(true);
  };
  const auto make_writable = [&] {
    EnforcePermissions(false);
    chmod(dir_.c_str(), 0700);
  };
  const Case cases[] = {
      {"disk full (file size limit)", "keep.k10",
       [&] {
         signal(SIGXFSZ, SIG_IGN);
         rlimit tiny = saved_limit;
         tiny.rlim_cur = 4;
         setrlimit(RLIMIT_FSIZE, &tiny);
       },
       [&] {
         setrlimit(RLIMIT_FSIZE, &saved_limit);
         signal(SIGXFSZ, SIG_DFL);
       },
       "The object was not saved (File too large); any old file is kept."},
      {"read-only folder", "keep.k10",
       make_read_only, make_writable,
       "The object was not saved (Permission denied); any old file is kept."},
      // A new file that the folder cannot take is a file that cannot be opened.
      {"new name in a read-only folder", "new.k10",
       make_read_only, make_writable,
       "Cannot open output file."},
      {"device that is full", "/dev/full", [] {}, [] {},
       "The object was not saved (No space left on device); any old file is kept."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("keep.k10", old);
    backend.PushKeys(c.target + "\r ");
    c.break_it();
    SaveObject();
    c.mend_it();
    EXPECT_TRUE(ScreenHasRow(c.reason)) << Screen();
    EXPECT_EQ(Read("keep.k10"), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.k10"});
  }
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// Erasing a dot leaves the polygons' vertex numbers as they were; a file holding a number
// beyond the dots could not be loaded again, so the save refuses it and keeps the old file.
TEST_F(FileMenuTest, PolygonOnAnErasedDotKeepsTheObjectFromBeingSaved) {
  Write("tri.k10", kTriangle);
  backend.PushKeys("fltri.k10\r ");   // load the triangle
  backend.PushKeys("nne");             // erase dot 2, the triangle's last vertex
  backend.PushKeys("fstri.k10\r ");
  Frames(5);
  ASSERT_EQ(NumOfDots, 2);
  EXPECT_TRUE(ScreenHasRow("The object was not saved: polygon 0 uses an erased dot; any old file is kept."))
      << Screen();
  EXPECT_EQ(Read("tri.k10"), kTriangle);
  EXPECT_EQ(Entries(), std::vector<std::string>{"tri.k10"});

  backend.PushKeys("U" "fstri.k10\r ");   // without the polygon it saves
  Frames(2);
  EXPECT_TRUE(ScreenHasRow("K10 object saved.")) << Screen();
  EXPECT_EQ(Read("tri.k10").size(), 4u + 6 * 2);
}

TEST_F(FileMenuTest, LoadDialogReportsEachOutcome) {
  Write("tri.k10", kTriangle);
  Write("bad.k10", {0x00, 0x00, 0x00, 0x00});
  fs::create_directory("sub");
  struct Case {
    const char* name;
    std::string typed;
    const char* message;
    int dots_after;
  };
  const Case cases[] = {
      {"good file", "tri.k10", "Object loaded.", 3},
      {"damaged file", "bad.k10",
       "Not a K10 object file, or damaged: the dot count is not between 1 and 300.", 2},
      {"missing file", "none.k10", "Cannot open input file.", 2},
      {"empty name", "", "Cannot open input file.", 2},
      {"a directory", "sub", "The file could not be read.", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewObject();
    NumOfDots = 2, CurrentDot = 1, CurrentPolygon = 3;
    DotObject[0].color = 11, DotObject[1].color = 4;
    backend.PushKeys(c.typed + "\r ");
    LoadObject();
    EXPECT_EQ(TextRow(0), "LOAD OBJECT");
    EXPECT_TRUE(ScreenHasRow(c.message)) << Screen();
    EXPECT_TRUE(ScreenHasRow("Press any key to return to editor")) << Screen();
    EXPECT_EQ(NumOfDots, c.dots_after);
    if (c.dots_after == 3) {
      EXPECT_EQ(CurrentDot, 0);
      EXPECT_EQ(CurrentPolygon, 0);
      EXPECT_EQ(DotObject[0].color, 4);
      EXPECT_EQ(DotObject[1].color, 11);
    } else {
      EXPECT_EQ(CurrentDot, 1);
      EXPECT_EQ(DotObject[1].color, 4);
    }
  }
}

// With no file descriptor to spare the directory cannot be read, even as root: the dialog
// apologises and goes on to the prompt.
TEST_F(FileMenuTest, DialogGoesOnWhenTheListingFails) {
  // A folder that may be searched but not read: the listing fails, the dialog goes on.
  backend.PushKeys("tri.k10\r ");
  chmod(dir_.c_str(), 0300);
  EnforcePermissions(true);
  LoadObject();
  EnforcePermissions(false);
  chmod(dir_.c_str(), 0700);
  EXPECT_TRUE(ScreenHasRow("Sorry but couldn't list the K10 files of the current directory")) << Screen();
  EXPECT_TRUE(ScreenHasRow("Enter filename (filename.K10) : tri.k10")) << Screen();
}

}  // namespace
