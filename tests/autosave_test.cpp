// The autosave and the exit status of a lost object, on the whole program and its editor
// loop with the headless backend's virtual clock: two minutes of frames run at once.
#include "ui/autosave.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/editor.h"
#include "platform/machine/machine.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"
#include "ui/k10file.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTwoMinutesOfFrames = 120 * 60;

class Autosave : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_TRUE(dir_.entered());
    if (const char* old = std::getenv("XDG_STATE_HOME")) old_state_home_ = old;
    SetStateHome(fs::current_path() / "state");
  }
  void TearDown() override {
    if (old_state_home_.empty()) unsetenv("XDG_STATE_HOME");
    else setenv("XDG_STATE_HOME", old_state_home_.c_str(), 1);
    EditorTest::TearDown();
  }
  static void SetStateHome(const fs::path& path) { setenv("XDG_STATE_HOME", path.c_str(), 1); }

  // The program as it is loaded, run until the script's close; its status.
  int RunMain(const std::string& keys) {
    backend = HeadlessBackend();
    backend.PushKeys(keys);
    backend.PushClose();
    ResetMachine();
    ResetEditorState();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = KobMain();
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    return status;
  }

  const fs::path own_autosave_ =
      fs::path("state") / "kob" / ("autosave-" + std::to_string(getpid()) + ".k10");
  CurrentScratchDir dir_{"kob-autosave"};
  std::string old_state_home_, out_, err_;
};

TEST_F(Autosave, WrittenAfterTwoMinutesOfChangesAndRemovedOnSave) {
  Frames(kTwoMinutesOfFrames + 1);  // the start-up object: nothing to autosave
  EXPECT_FALSE(fs::exists(own_autosave_));
  backend.PushKeys("8");
  Frames(kTwoMinutesOfFrames - 10);
  EXPECT_FALSE(fs::exists(own_autosave_));  // not yet two minutes since the last
  Frames(20);
  ASSERT_TRUE(fs::exists(own_autosave_));
  EXPECT_EQ(ReadFileBytes(own_autosave_), K10Bytes());
  EXPECT_EQ(fs::status(own_autosave_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A further change replaces it two minutes later.
  backend.PushKeys("8");
  Frames(kTwoMinutesOfFrames + 1);
  EXPECT_EQ(ReadFileBytes(own_autosave_), K10Bytes());
  backend.PushKeys("fsobject.k10\r ");
  testing::internal::CaptureStdout();
  Frames(1);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(AllKeysRead());
  EXPECT_TRUE(fs::exists("object.k10"));
  EXPECT_FALSE(fs::exists(own_autosave_));
}

// An autosave whose editor no longer runs becomes a recovery copy at the next start; one of
// an editor still running is left to it.
TEST_F(Autosave, AnAbandonedAutosaveBecomesARecoveryCopyAtTheNextStart) {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  fs::create_directories("state/kob");
  fs::permissions("state/kob", fs::perms::owner_all);
  const fs::path abandoned = "state/kob/autosave-" + std::to_string(dead) + ".k10";
  const fs::path running = "state/kob/autosave-" + std::to_string(getppid()) + ".k10";
  WriteFileBytes(abandoned, kTriangleK10);
  WriteFileBytes(running, kTriangleK10);
  EXPECT_EQ(RunMain(""), 0);
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(running));
  const std::string line =
      "The autosave of an editor that ended (process " + std::to_string(dead) + ") was kept in ";
  ASSERT_EQ(out_.compare(0, line.size(), line), 0) << out_;
  const std::string copy = out_.substr(line.size(), out_.find('\n') - line.size());
  EXPECT_TRUE(fs::path(copy).filename().string().starts_with("unsaved-")) << copy;
  EXPECT_EQ(ReadFileBytes(copy), kTriangleK10);
}

// Status 3 says a changed object was kept nowhere; an unchanged one ends 0 whatever the folder.
TEST_F(Autosave, ExitStatusThreeWhenAChangedObjectCouldNotBeKept) {
  WriteFileBytes("a-file", {1});
  SetStateHome(fs::current_path() / "a-file");
  EXPECT_EQ(RunMain("x"), 0);
  EXPECT_EQ(err_, "");
  EXPECT_EQ(RunMain("8"), 3);
  EXPECT_EQ(err_, "kob: the unsaved object could not be kept in " +
                      (fs::current_path() / "a-file" / "kob").string() + ": Not a directory\n");
  SetStateHome(fs::current_path() / "state");
  EXPECT_EQ(RunMain("8"), 0);
  EXPECT_EQ(err_, "");
}

}  // namespace
