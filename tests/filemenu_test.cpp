// The file menu and its save and load dialogs, driven by keys on the headless machine,
// on real files in a scratch directory.
#include "ui/filemenu.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/signals.h"
#include "platform/machine/machine.h"
#include "render/palette.h"
#include "state/state.h"
#include "tests/erased_dot_files.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const Bytes kNewObject = {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const Bytes& kTriangle = kTriangleK10;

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
    const char* rows[] = {"FILE MENU",   "=========", "", "[L]oad object", "[S]ave object", "[N]ew object",
                          "[D]os shell", "[Q]uit",    ""};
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
      {"n",
       [] {
         EXPECT_EQ(NumOfDots, 1);
         EXPECT_EQ(ViewMode, 0);
       }},
      {"N",
       [] {
         EXPECT_EQ(NumOfDots, 1);
         EXPECT_EQ(ViewMode, 0);
       }},
      {"s"
       "out1\r"
       " ",
       [] { EXPECT_EQ(Read("out1").size(), 4u + 6 * 2); }},
      {"S"
       "out2\r"
       " ",
       [] { EXPECT_EQ(Read("out2").size(), 4u + 6 * 2); }},
      {"l"
       "tri.k10\r"
       " ",
       [] {
         EXPECT_EQ(NumOfDots, 3);
         EXPECT_EQ(CalculationNeeded, 1);
       }},
      {"L"
       "tri.k10\r"
       " ",
       [] {
         EXPECT_EQ(NumOfPolygons, 1);
         EXPECT_EQ(CalculationNeeded, 1);
       }},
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
  EXPECT_TRUE(ScreenHasRow("Enter filename (filename.K10) : new.k10")) << ScreenText();
  EXPECT_TRUE(ScreenHasRow("K10 object saved.")) << ScreenText();
  EXPECT_TRUE(ScreenHasRow("Press any key to return to editor")) << ScreenText();
  EXPECT_EQ(machine.mode, VideoMode::Graphics);
}

TEST_F(FileMenuTest, SaveUsesTheNameAsTyped) {
  fs::create_directory("sub");
  Write("plain", kTriangle);
  ASSERT_EQ(mkfifo("pipe", 0644), 0);  // "wb" would wait for a reader for ever
  const std::string long_name(100, 'n');
  struct Case {
    const char* name;
    std::string typed;
    const char* message;
    std::string created;  // the file that must then hold the object, if any
  };
  const Case cases[] = {
      {"no extension", "myobject", "K10 object saved.", "myobject"},
      {"longer than 79 characters", long_name, "K10 object saved.", long_name.substr(0, 79)},
      {"empty name", "", "Cannot open output file.", ""},
      {"missing directory", "nodir/x.k10", "Cannot open output file.", ""},
      {"parent is a file", "plain/x.k10", "Cannot open output file.", ""},
      {"a directory", "sub", "Cannot open output file.", ""},
      {"a FIFO nobody reads", "pipe", "Cannot open output file.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend.PushKeys(c.typed + "\r ");
    alarm(10);  // a dialog held up by the FIFO ends the test instead of hanging it
    SaveObject();
    alarm(0);
    EXPECT_TRUE(ScreenHasRow(c.message)) << ScreenText();
    if (!c.created.empty()) {
      EXPECT_EQ(Read(c.created), kNewObject);
    }
  }
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"myobject", long_name.substr(0, 79), "pipe", "plain", "sub"}));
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
    EXPECT_TRUE(ScreenHasRow("K10 object saved.")) << ScreenText();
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
  if (enforce) data[0].effective &= ~override_bit;
  else data[0].effective |= data[0].permitted & override_bit;
  ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
}

// A save that cannot be completed keeps the old file; /dev/full is a full disk.
TEST_F(FileMenuTest, FailedSaveKeepsTheOldFile) {
  const Bytes old(64, 0x77);
  struct Case {
    const char* name;
    std::string target;
    std::function<void()> break_it, mend_it;
    const char* reason;
  };
  const auto enforce = [] { EnforcePermissions(true); };
  const auto relax = [] { EnforcePermissions(false); };
  const Case cases[] = {
      // As "wb" would: a file that may not be written, a new name the folder cannot take.
      {"read-only file", "keep.k10", [&] { chmod("keep.k10", 0444), enforce(); }, relax,
       "Cannot open output file."},
      {"new name in a read-only folder", "new.k10", [&] { chmod(dir_.c_str(), 0500), enforce(); },
       [&] { relax(), chmod(dir_.c_str(), 0700); }, "Cannot open output file."},
      {"device that is full", "/dev/full", [] {}, [] {},
       "The object was not saved (No space left on device)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("keep.k10", old);
    backend.PushKeys(c.target + "\r ");
    c.break_it();
    SaveObject();
    c.mend_it();
    chmod("keep.k10", 0644);
    EXPECT_TRUE(ScreenHasRow(c.reason)) << ScreenText();
    EXPECT_EQ(Read("keep.k10"), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.k10"});
  }
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// Runs body in a forked child, as user (dropping root's permission overrides when it is
// root), and gives its result. The child reports only through its exit status.
bool InChildAs(uid_t user, gid_t group, const std::function<bool()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    bool ready = true;
    if (user == 0) {
      __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
      __user_cap_data_struct data[2]{};
      ready = syscall(SYS_capget, &header, data) == 0;
      data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
      ready = ready && syscall(SYS_capset, &header, data) == 0;
    } else {
      ready = setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(user) == 0;
    }
    _exit(ready && body() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where a new file renamed over the old one would change more than the content, the save
// writes in place as "wb" would: the folder takes no new file, the file has other names, or
// its owner could not be given to a new file. Mode and owner stay the old file's.
TEST_F(FileMenuTest, SaveReplacesOnlyTheContentOfWhatWasNamed) {
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  chmod(dir_.c_str(), 0755);  // the other user may enter the scratch folder
  struct User {
    const char* name;
    uid_t uid;
    gid_t gid;
    uid_t other_uid;  // an owner this user cannot give a file
    gid_t other_gid;
  };
  const User users[] = {{"root without permission overrides", 0, 0, nobody->pw_uid, nobody->pw_gid},
                        {"nobody", nobody->pw_uid, nobody->pw_gid, 0, 0}};
  struct Case {
    const char* name;
    mode_t folder_mode;
    bool other_owner;  // the file belongs to the other user, and is writable by all
    bool linked;       // a second name for the file
  };
  const Case cases[] = {
      {"folder not writable, file writable", 0555, false, false},
      {"hard-linked file", 0755, false, true},
      {"file of another owner", 0755, true, false},
      {"plain file", 0755, false, false},
  };
  for (const User& user : users) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(user.name) + ": " + c.name);
      fs::remove_all("perm");
      fs::create_directory("perm");
      Write("perm/a.k10", Bytes(300, 0x55));
      if (c.linked) fs::create_hard_link("perm/a.k10", "perm/b.k10");
      const uid_t file_uid = c.other_owner ? user.other_uid : user.uid;
      const gid_t file_gid = c.other_owner ? user.other_gid : user.gid;
      ASSERT_EQ(chown("perm/a.k10", file_uid, file_gid), 0);
      ASSERT_EQ(chmod("perm/a.k10", c.other_owner ? 0666 : 0604), 0);
      ASSERT_EQ(chown("perm", user.uid, user.gid), 0);
      ASSERT_EQ(chmod("perm", c.folder_mode), 0);
      struct stat before;
      ASSERT_EQ(stat("perm/a.k10", &before), 0);

      backend.PushKeys("perm/a.k10\r ");
      EXPECT_TRUE(InChildAs(user.uid, user.gid, [&] {
        SaveObject();
        return ScreenHasRow("K10 object saved.");
      }));
      chmod("perm", 0755);
      struct stat after;
      ASSERT_EQ(stat("perm/a.k10", &after), 0);
      EXPECT_EQ(Read("perm/a.k10"), kNewObject);
      if (c.linked) {
        EXPECT_EQ(Read("perm/b.k10"), kNewObject);
        EXPECT_EQ(after.st_nlink, 2u);
      }
      if (c.folder_mode == 0555 || c.linked) {
        EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
      }
      if (c.name == std::string("plain file")) {
        EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed over the old";
      }
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_uid, file_uid);
      EXPECT_EQ(after.st_gid, file_gid);
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator("perm")) names.push_back(e.path().filename().string());
      EXPECT_EQ(names.size(), c.linked ? 2u : 1u) << "no temporary file left";
    }
  }
  fs::remove_all("perm");
}

// A write past the file-size limit fails the save as a full disk would, once the program's
// own start-up has set up its signals, whether the save renames a new file or writes in
// place; the object stays in memory and saves once the limit is lifted.
TEST_F(FileMenuTest, SavePastTheFileSizeLimitFailsAndKeepsTheOldFile) {
  const Bytes old(64, 0x77);
  ASSERT_TRUE(LoadSampleObject("kob.k10"));  // 1820 bytes
  for (const mode_t folder_mode : {0700, 0500}) {
    SCOPED_TRACE(folder_mode == 0700 ? "new file renamed" : "written in place");
    chmod(dir_.c_str(), 0700);
    Write("keep.k10", old);
    backend.PushKeys(
        "keep.k10\r "
        "keep.k10\r ");
    EXPECT_TRUE(InChildAs(0, 0, [&] {
      InstallSignalHandlers();
      chmod(dir_.c_str(), folder_mode);
      rlimit limit;
      getrlimit(RLIMIT_FSIZE, &limit);
      const rlimit saved = limit;
      limit.rlim_cur = 1000;
      setrlimit(RLIMIT_FSIZE, &limit);
      SaveObject();
      const bool refused = ScreenHasRow("The object was not saved (File too large); any old file is kept.") &&
                           Read("keep.k10") == old && Entries() == std::vector<std::string>{"keep.k10"};
      setrlimit(RLIMIT_FSIZE, &saved);
      SaveObject();
      return refused && ScreenHasRow("K10 object saved.");
    }));
    chmod(dir_.c_str(), 0700);
    EXPECT_EQ(Read("keep.k10"), Read(std::string(KOB_SOURCE_DIR) + "/objects/kob.k10"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.k10"});
  }
}

// Erasing a dot leaves the polygons' vertex numbers as they were. The object is saved as it
// stands, with a word on what loading the file will do; loading it leaves the polygon out.
TEST_F(FileMenuTest, PolygonOnAnErasedDotIsSavedAsItStands) {
  Write("tri.k10", kTriangle);
  backend.PushKeys("fltri.k10\r ");  // load the triangle
  backend.PushKeys("nne");           // erase dot 2, the triangle's last vertex
  backend.PushKeys("fsout.k10\r ");
  Frames(5);
  ASSERT_EQ(NumOfDots, 2);
  EXPECT_TRUE(ScreenHasRow("K10 object saved.")) << ScreenText();
  EXPECT_TRUE(ScreenHasRow("Polygon 0 uses an erased dot; loading the file leaves it out.")) << ScreenText();
  Bytes expected = kTriangle;
  expected.erase(expected.begin() + 14, expected.begin() + 20);  // dot 2's record
  expected[0] = 2;
  EXPECT_EQ(Read("out.k10"), expected);

  Polygon[1] = Polygon[0];  // a second polygon on the erased dot
  NumOfPolygons = 2;
  backend.PushKeys("fsout.k10\r ");
  Frames(2);
  EXPECT_TRUE(ScreenHasRow("Polygon 0 and 1 more use erased dots; loading the file leaves them out."))
      << ScreenText();

  backend.PushKeys("flout.k10\r ");
  Frames(1);
  EXPECT_TRUE(ScreenHasRow("Object loaded.")) << ScreenText();
  EXPECT_TRUE(ScreenHasRow("2 polygons were left out: they use dots that the file does not hold."))
      << ScreenText();
  EXPECT_EQ(NumOfPolygons, 0);
}

TEST_F(FileMenuTest, LoadDialogReportsEachOutcome) {
  Write("tri.k10", kTriangle);
  Write("bad.k10", {0x00, 0x00, 0x00, 0x00});
  fs::create_directory("sub");
  ASSERT_EQ(mkfifo("fifo.k10", 0644), 0);  // no writer: opening it as "rb" would wait for ever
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
      {"a directory", "sub", "Cannot open input file.", 2},
      {"a FIFO", "fifo.k10", "Cannot open input file.", 2},
      {"a device", "/dev/zero", "Cannot open input file.", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewObject();
    NumOfDots = 2, CurrentDot = 1, CurrentPolygon = 3;
    DotObject[0].color = 11, DotObject[1].color = 4;
    backend.PushKeys(c.typed + "\r ");
    alarm(10);  // a dialog held up by the FIFO ends the test instead of hanging it
    LoadObject();
    alarm(0);
    EXPECT_EQ(TextRow(0), "LOAD OBJECT");
    EXPECT_TRUE(ScreenHasRow(c.message)) << ScreenText();
    EXPECT_TRUE(ScreenHasRow("Press any key to return to editor")) << ScreenText();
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

// Files as the original program writes them after erasing dots open, without the polygons
// on dots they lack, and the dialog says how many were left out.
TEST_F(FileMenuTest, LoadDialogOpensFilesWithPolygonsOnErasedDots) {
  for (const ErasedDotFile& file : ErasedDotFiles()) {
    SCOPED_TRACE(file.name);
    NewObject();
    Write("erased.k10", FileBytes(file.values));
    backend.PushKeys("erased.k10\r ");
    LoadObject();
    EXPECT_TRUE(ScreenHasRow("Object loaded.")) << ScreenText();
    const std::string sentence =
        file.left_out == 1 ? "1 polygon was left out: it uses a dot that the file does not hold."
                           : std::to_string(file.left_out) +
                                 " polygons were left out: they use dots that the file does not hold.";
    EXPECT_TRUE(ScreenHasRow(sentence)) << ScreenText();
    EXPECT_EQ(DifferenceFromKept(file), "");
    EXPECT_EQ(CurrentDot, 0);
    EXPECT_EQ(DotObject[0].color, 4);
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
  EXPECT_TRUE(ScreenHasRow("Sorry but couldn't list the K10 files of the current directory")) << ScreenText();
  EXPECT_TRUE(ScreenHasRow("Enter filename (filename.K10) : tri.k10")) << ScreenText();
}

}  // namespace
