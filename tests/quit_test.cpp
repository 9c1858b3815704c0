// Closing the window ends the program as "[Q]uit" does, whatever it is doing at the time:
// the whole program (KobMain) on the headless backend, closed once the scripted keys are read.
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/editor.h"
#include "platform/machine.h"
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

TEST_F(Quit, ClosingTheWindowAnywhereEndsAsQuitDoes) {
  struct Case {
    const char* name;
    const char* keys;
    bool intro;
  };
  const Case cases[] = {
      {"the intro", "", true},
      {"the editor", "8x", false},
      {"the file menu", "f", false},
      {"the load dialog", "fl", false},
      {"the save dialog", "fs", false},
      {"the vertex count prompt", "Cy", false},
      {"a pick of a vertex", "Cy3\r", false},
      {"the help screen", "?", false},
      {"the scaling dialog", "S", false},
      {"the command shell", "fd", false},
  };
  setenv("SHELL", "/bin/sh", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend = HeadlessBackend();
    if (c.intro)
      std::filesystem::copy_file(std::string(KOB_SOURCE_DIR) + "/objects/kob.k10", "kob.k10");
    backend.PushKeys(c.keys);
    backend.PushClose();
    EXPECT_EQ(RunMain(), 0);
    EXPECT_TRUE(AllKeysRead());
    EXPECT_EQ(machine.mode, VideoMode::Text);
    EXPECT_EQ(TextRow(0), "KOB v1.1 - 3D object editor");
    EXPECT_EQ(stdout_, TextRow(0) + "\n" + TextRow(1) + "\n" + TextRow(2) + "\n");
    EXPECT_EQ(TextRow(3), "");
    // The shell's child has been ended and reaped on the way out.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    std::filesystem::remove("kob.k10");
  }
}

}  // namespace
