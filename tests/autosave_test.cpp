// The autosave and the exit status of a lost object, on the whole program and its editor
// loop with the headless backend's virtual clock: two minutes of frames run at once.
#include "ui/autosave.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor.h"
#include "platform/host/run_id.h"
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

  const fs::path own_autosave_ = fs::path("state") / "kob" / ("autosave-" + OwnRunId() + ".k10");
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

// An autosave whose editor run has ended becomes a recovery copy at the next start; one of a
// run still going is left to it. A run's lock file tells, when there is one; otherwise its
// process id does.
TEST_F(Autosave, AnAbandonedAutosaveBecomesARecoveryCopyAtTheNextStart) {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  fs::create_directories("state/kob");
  fs::permissions("state/kob", fs::perms::owner_all);
  // A running process that holds a run's lock file until the pipe closes.
  int ready[2], hold[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(hold), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(hold[1]);
    const std::string lock = "state/kob/run-" + std::to_string(getpid()) + "-0000beef.lock";
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    char c = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1 || read(hold[0], &c, 1) < 0) _exit(1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  const std::string held_run = std::to_string(holder) + "-0000beef";
  const std::string parent = std::to_string(getppid()), own = std::to_string(getpid());
  WriteFileBytes("state/kob/run-" + parent + "-0badf00d.lock", {});  // left by a run that was killed
  struct Case {
    std::string run;
    bool kept_as_copy;
  };
  const Case cases[] = {
      {std::to_string(dead), true},  // a bare process id, the process gone
      {parent, false},               // a bare process id, the process running
      {own, true},                   // a bare process id now this process's: another run's
      {parent + "-0badf00d", true},  // its process id in use again, its lock not held
      {held_run, false},             // its lock held, whatever its process id
      {own + "-12345678", true},     // no lock file, the process id this process's
  };
  for (const Case& c : cases) WriteFileBytes("state/kob/autosave-" + c.run + ".k10", kTriangleK10);
  EXPECT_EQ(RunMain(""), 0);
  close(hold[1]);
  ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    EXPECT_EQ(fs::exists("state/kob/autosave-" + c.run + ".k10"), !c.kept_as_copy);
    const std::string line = "The autosave of an editor that ended (process " +
                             c.run.substr(0, c.run.find('-')) + ") was kept in ";
    if (!c.kept_as_copy) continue;
    const size_t at = out_.find(line);
    ASSERT_NE(at, std::string::npos) << out_;
    const size_t from = at + line.size();
    const std::string copy = out_.substr(from, out_.find('\n', from) - from);
    EXPECT_TRUE(fs::path(copy).filename().string().starts_with("unsaved-")) << copy;
    EXPECT_EQ(ReadFileBytes(copy), kTriangleK10);
  }
  // The ended run's lock file is gone with its autosave; the held one stays; this run's own
  // went as it ended.
  EXPECT_FALSE(fs::exists("state/kob/run-" + parent + "-0badf00d.lock"));
  EXPECT_TRUE(fs::exists("state/kob/run-" + held_run + ".lock"));
  EXPECT_FALSE(fs::exists("state/kob/run-" + OwnRunId() + ".lock"));
}

// Editors started together each find an ended run's autosave; one copy of it is made.
TEST_F(Autosave, EditorsStartedTogetherKeepOneCopyOfAnEndedRunsAutosave) {
  fs::create_directories("state/kob");
  fs::permissions("state/kob", fs::perms::owner_all);
  for (const char* run : {"999999901-0000aaaa", "999999902-0000bbbb", "999999903"})
    WriteFileBytes(std::string("state/kob/autosave-") + run + ".k10", kTriangleK10);
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> editors;
  for (int i = 0; i < 12; i++) {
    const pid_t editor = fork();
    if (editor == 0) {
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) < 0) _exit(1);
      std::fclose(stdout);  // its lines would go to the test's own output
      RecoverAbandonedAutosaves();
      _exit(0);
    }
    editors.push_back(editor);
  }
  close(go[0]);
  close(go[1]);  // all of them at once
  for (pid_t editor : editors) ASSERT_EQ(waitpid(editor, nullptr, 0), editor);
  int copies = 0;
  for (const auto& entry : fs::directory_iterator("state/kob")) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.starts_with("autosave-")) << name;
    if (name.starts_with("unsaved-")) copies++;
  }
  EXPECT_EQ(copies, 3);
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
