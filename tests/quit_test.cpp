// Closing the window ends the program as "[Q]uit" does, whatever it is doing at the time:
// the whole program (KobMain) on the headless backend, closed once the scripted keys are read.
// Recovery copies go to the test run's own state folder.
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/editor.h"
#include "platform/machine/machine.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"

namespace {

class Quit : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_TRUE(dir_.entered());
    const char* shell = std::getenv("SHELL");
    if (shell) old_shell_ = shell;
  }
  void TearDown() override {
    setenv("SHELL", old_shell_.c_str(), 1);
    if (old_shell_.empty()) unsetenv("SHELL");
    EditorTest::TearDown();
  }
  // The program as it is loaded, run until it ends.
  int RunMain() {
    ResetMachine();
    ResetEditorState();
    testing::internal::CaptureStdout();
    const int status = KobMain();
    stdout_ = testing::internal::GetCapturedStdout();
    return status;
  }

  CurrentScratchDir dir_{"kob-quit"};
  std::string old_shell_, stdout_;
};

// What the program prints on standard output when it ends: a line on the recovery copy
// when the object changed, then the exit text as the text screen shows it.
TEST_F(Quit, ClosingTheWindowAnywhereEndsAsQuitDoes) {
  struct Case {
    const char* name;
    const char* keys;
    bool intro;
    bool changed;
  };
  const Case cases[] = {
      {"the intro", "", true, false},
      {"the editor", "8x", false, true},
      {"the editor, object as it started", "x", false, false},
      {"the file menu", "f", false, false},
      {"the load dialog", "8fl", false, true},
      {"the save dialog", "fs", false, false},
      {"the vertex count prompt", "Cy", false, true},  // the polygon is made as it is asked for
      {"a pick of a vertex", "Cy3\r", false, true},
      {"the help screen", "8?", false, true},
      {"the scaling dialog", "S", false, false},
      {"the command shell", "8fd", false, true},
  };
  setenv("SHELL", "/bin/sh", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend = HeadlessBackend();
    if (c.intro) std::filesystem::copy_file(std::string(KOB_SOURCE_DIR) + "/objects/kob.k10", "kob.k10");
    backend.PushKeys(c.keys);
    backend.PushClose();
    EXPECT_EQ(RunMain(), 0);
    EXPECT_TRUE(AllKeysRead());
    EXPECT_EQ(machine.mode, VideoMode::Text);
    EXPECT_EQ(TextRow(0), "KOB v1.1 - 3D object editor");
    EXPECT_EQ(TextRow(3), "");
    const std::string exit_text = TextRow(0) + "\n" + TextRow(1) + "\n" + TextRow(2) + "\n";
    const std::string copy_line = "The unsaved object was kept in ";
    ASSERT_GE(stdout_.size(), exit_text.size());
    EXPECT_EQ(stdout_.substr(stdout_.size() - exit_text.size()), exit_text);
    EXPECT_EQ(stdout_.compare(0, copy_line.size(), copy_line) == 0, c.changed) << stdout_;
    // The shell's child has been ended and reaped on the way out.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    std::filesystem::remove("kob.k10");
  }
}

}  // namespace
