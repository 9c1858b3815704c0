// Saving over a file keeps its old bytes in the recovery folder first, through the real
// save dialog on real files: the copy's name and bytes, none for equal bytes, the in-place
// save of a hard-linked file, a folder that cannot take the copy, and kills mid-save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/host/savefile.h"
#include "state/state.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"
#include "ui/k10file.h"
#include "ui/recovery.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class ReplacedCopy : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_TRUE(dir_.entered());
    const char* old = std::getenv("XDG_STATE_HOME");
    if (old) old_state_home_ = old;
    setenv("XDG_STATE_HOME", (fs::current_path() / "state").c_str(), 1);
    fs::copy_file(std::string(KOB_SOURCE_DIR) + "/objects/cube.k10", "cube.k10");
    cube_ = ReadFileBytes("cube.k10");
  }
  void TearDown() override {
    if (old_state_home_.empty()) unsetenv("XDG_STATE_HOME");
    else setenv("XDG_STATE_HOME", old_state_home_.c_str(), 1);
    EditorTest::TearDown();
  }

  // Saves the object in memory as name through the File menu's save dialog.
  void SaveAs(const std::string& name) {
    backend.PushKeys("fs" + name + "\r ");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Frames(1);
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(AllKeysRead());
  }

  // The replaced copies in the recovery folder.
  static std::vector<fs::path> Copies() {
    std::vector<fs::path> copies;
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator("state/kob", ignored))
      if (e.path().filename().string().starts_with("replaced-")) copies.push_back(e.path());
    std::sort(copies.begin(), copies.end());
    return copies;
  }

  CurrentScratchDir dir_{"kob-replaced"};
  std::string old_state_home_, out_, err_;
  Bytes cube_;
};

TEST_F(ReplacedCopy, TheOldBytesAreKeptOnlyWhenTheyDiffer) {
  ASSERT_EQ(cube_.size(), 124u);
  SaveAs("cube.k10");
  EXPECT_TRUE(ScreenHasRow("K10 object saved.")) << ScreenText();
  EXPECT_EQ(ReadFileBytes("cube.k10"), K10Bytes());
  const std::vector<fs::path> copies = Copies();
  ASSERT_EQ(copies.size(), 1u);
  const std::string name = copies[0].filename().string();
  // replaced-cube-YYYYMMDD-HHMMSS.k10
  ASSERT_EQ(name.size(), std::string("replaced-cube-20250101-120000.k10").size()) << name;
  EXPECT_TRUE(name.starts_with("replaced-cube-") && name.ends_with(".k10")) << name;
  EXPECT_EQ(name.find_first_not_of("0123456789", 14), 22u) << name;
  EXPECT_EQ(ReadFileBytes(copies[0]), cube_);
  EXPECT_EQ(fs::status(copies[0]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(out_, "The old cube.k10 was kept in " + fs::absolute(copies[0]).string() + "\n");
  EXPECT_EQ(err_, "");
  // The same bytes again, and a new file: nothing to keep.
  SaveAs("cube.k10");
  SaveAs("new.k10");
  EXPECT_EQ(Copies().size(), 1u);
  EXPECT_EQ(out_, "");
}

// A file with another hard link is written in place: the copy is made before the first
// byte changes.
TEST_F(ReplacedCopy, AHardLinkedFileSavedInPlaceKeepsItsOldBytes) {
  fs::create_hard_link("cube.k10", "other-name.k10");
  SaveAs("cube.k10");
  EXPECT_EQ(ReadFileBytes("other-name.k10"), K10Bytes());  // the same file, written in place
  EXPECT_EQ(fs::hard_link_count("cube.k10"), 2u);
  const std::vector<fs::path> copies = Copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadFileBytes(copies[0]), cube_);
}

// A copy that cannot be made is said on standard error; the save goes on.
TEST_F(ReplacedCopy, AFolderThatCannotTakeTheCopyDoesNotStopTheSave) {
  WriteFileBytes("a-file", {1});
  setenv("XDG_STATE_HOME", (fs::current_path() / "a-file").c_str(), 1);
  SaveAs("cube.k10");
  EXPECT_TRUE(ScreenHasRow("K10 object saved.")) << ScreenText();
  EXPECT_EQ(ReadFileBytes("cube.k10"), K10Bytes());
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "kob: the old cube.k10 could not be kept in " +
                      (fs::current_path() / "a-file" / "kob").string() +
                      " before saving over it: Not a directory\n");
}

// Replaced copies are rotated on their own: old unsaved copies do not count against them.
TEST_F(ReplacedCopy, EachKindKeepsItsOwnNewestTwenty) {
  fs::create_directories("state/kob");
  fs::permissions("state/kob", fs::perms::owner_all);
  const timespec week_old[2] = {{std::time(nullptr) - 8 * 24 * 3600, 0},
                                {std::time(nullptr) - 8 * 24 * 3600, 0}};
  for (int i = 0; i < 25; i++)
    for (const char* kind : {"unsaved-", "replaced-house-"}) {
      char name[80];
      std::snprintf(name, sizeof name, "state/kob/%s20200101-0000%02d.k10", kind, i);
      WriteFileBytes(name, {1});
      ASSERT_EQ(utimensat(AT_FDCWD, name, week_old, 0), 0);
    }
  SaveAs("cube.k10");
  std::vector<std::string> replaced, unsaved;
  for (const auto& e : fs::directory_iterator("state/kob")) {
    const std::string name = e.path().filename();
    (name.starts_with("unsaved-") ? unsaved : replaced).push_back(name);
  }
  EXPECT_EQ(unsaved.size(), 25u);
  ASSERT_EQ(replaced.size(), 20u);
  std::sort(replaced.begin(), replaced.end());
  EXPECT_EQ(replaced.front(), "replaced-cube-" + Copies()[0].filename().string().substr(14));
  EXPECT_EQ(replaced[1], "replaced-house-20200101-000006.k10");  // the 19 newest of the old ones
}

// A kill at any moment of an in-place save leaves the whole old version somewhere: in the
// file itself, or in the copy kept before the file was touched.
TEST_F(ReplacedCopy, AKillDuringAnInPlaceSaveLeavesTheOldVersionWhole) {
  const Bytes old_bytes(23000, 0x11), new_bytes(22000, 0x22);
  std::mt19937 random(20261222);
  for (int round = 0; round < 12; round++) {
    SCOPED_TRACE(round);
    fs::remove_all("state");
    fs::remove("linked.k10");
    fs::remove("second-link.k10");
    WriteFileBytes("linked.k10", old_bytes);
    fs::create_hard_link("linked.k10", "second-link.k10");
    const pid_t child = fork();
    if (child == 0) {
      if (!std::freopen("/dev/null", "w", stdout)) _exit(2);
      const bool saved =
          SaveFile("linked.k10", new_bytes, [&](const std::string& path, const Bytes* old, int error) {
            KeepReplacedCopy(path, old, error, new_bytes);
          }).outcome == SaveOutcome::Saved;
      _exit(saved ? 0 : 1);
    }
    usleep(std::uniform_int_distribution<int>(0, 3000)(random));
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const Bytes now = ReadFileBytes("linked.k10");
    if (now == old_bytes) continue;
    const std::vector<fs::path> copies = Copies();
    ASSERT_EQ(copies.size(), 1u) << now.size() << " bytes in the file";
    EXPECT_EQ(ReadFileBytes(copies[0]), old_bytes);
  }
}

}  // namespace
