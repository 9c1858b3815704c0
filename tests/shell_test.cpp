// The command shell: a real shell on a pseudo-terminal, shown on the text screen.
#include "platform/machine/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/dos/conio.h"
#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"
#include "state/state.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"
#include "ui/filemenu.h"

namespace {

// Each test points SHELL at a script of its own and lets RunCommandShell start it, then reads the
// text screen. SHELL belongs to the whole process, so it is saved before a test and put back after
// it.
class CommandShell : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_FALSE(dir_.empty());
    const char* shell = std::getenv("SHELL");
    // Kept apart from the value, because an unset SHELL must be unset again and not restored as an
    // empty string.
    had_shell_ = shell != nullptr;
    // Copied, since a later setenv may leave the pointer from getenv dangling.
    if (shell) old_shell_ = shell;
    alarm(20);  // a shell that never ends fails the run instead of hanging it
    x_text_mode();
  }
  void TearDown() override {
    // Without this the pending alarm could end the process during a later test.
    alarm(0);
    if (had_shell_) setenv("SHELL", old_shell_.c_str(), 1);
    else unsetenv("SHELL");
    EditorTest::TearDown();
  }

  // Makes SHELL a script with this body.
  void UseShellScript(const std::string& body) {
    const std::string path = dir_ + "/shell.sh";
    // The temporary stream closes at the end of this statement, so the whole script is written
    // before it is run.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    setenv("SHELL", path.c_str(), 1);
  }
  // The whole row must match, trailing blanks aside; -1 when none does.
  int RowOf(const std::string& text) {
    for (int r = 0; r < kTextRows; r++)
      if (TextRow(r) == text) return r;
    return -1;
  }

  // The echo of keys typed before a program turns echo off may stand in front.
  int RowEndingWith(const std::string& text) {
    for (int r = 0; r < kTextRows; r++) {
      const std::string row = TextRow(r);
      // The size test comes first, as the unsigned subtraction would wrap on a row shorter than
      // text.
      if (row.size() >= text.size() && row.compare(row.size() - text.size(), text.size(), text) == 0)
        return r;
    }
    return -1;
  }

  ScratchDir scratch_{"kob-shell"};
  // Refers into scratch_, which must therefore be declared, and so constructed, before it.
  const std::string& dir_ = scratch_.path();
  std::string old_shell_;
  bool had_shell_ = false;
};

TEST_F(CommandShell, ShowsWhatTheShellPrintsBelowWhatWasOnScreen) {
  UseShellScript(
      "printf 'hello from the shell\\n'\n"
      "printf '\\033[31mred\\033[0m \\033[1;44mbold\\033[0m \\033[7mrev\\033[0m\\n'");
  // Fills row 0 and leaves row 1 blank, so the shell's first line belongs on row 2.
  cprintf("Type EXIT to return\n\n");
  EXPECT_EQ(RunCommandShell(), 0);
  EXPECT_EQ(RowOf("Type EXIT to return"), 0);
  EXPECT_EQ(RowOf("hello from the shell"), 2);
  const int row = RowOf("red bold rev");
  ASSERT_EQ(row, 3);
  struct Case {
    const char* name;
    int col;
    uint8_t attr;
  };
  // The high four bits of an attribute are the background, the low ones the foreground. Bold on
  // blue is 0x1F: background 1, foreground 7 raised by 8 to 15. ANSI red, 31, becomes colour 4, as
  // the PC palette numbers red and blue the other way round.
  const Case cases[] = {
      {"red", 0, 0x04}, {"default", 3, 0x07}, {"bold on blue", 4, 0x1F}, {"reverse", 9, 0x70}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(machine.text[row][c.col].attr, c.attr);
  }
  // The output took rows 2 and 3, and its last newline moved the cursor to the start of row 4.
  EXPECT_EQ(machine.cursor_y, 4);
  EXPECT_EQ(machine.cursor_x, 0);
  EXPECT_TRUE(machine.picture_changed);
}

TEST_F(CommandShell, ScrollsWhenTheScreenIsFull) {
  UseShellScript("i=1; while [ $i -le 40 ]; do echo \"line $i\"; i=$((i+1)); done");
  EXPECT_EQ(RunCommandShell(), 0);
  const int last = RowOf("line 40");
  ASSERT_EQ(last, kTextRows - 2);
  EXPECT_EQ(TextRow(0), "line 17");
  EXPECT_EQ(RowOf("line 1"), -1);
}

TEST_F(CommandShell, KeysReachTheShell) {
  struct Case {
    const char* name;
    // A std::string with an explicit length where needed, because the two-byte keys start with a
    // zero byte that would end a C string.
    std::string keys;
    const char* script;
    const char* shown;
  };
  // In the first case the backspace removes the c before read gets the line, leaving abd. In the
  // others raw mode passes bytes on without waiting for Enter, and dd takes exactly the three of
  // the escape sequence: ESC [ A for the up arrow, ESC O P for F1.
  const Case cases[] = {
      {"a typed line", "abc\bd\r", "read line; printf '[%s]\\n' \"$line\"", "[abd]"},
      {"up arrow as two bytes", std::string("\0\x48", 2),
       "stty raw -echo; x=$(dd bs=1 count=3 2>/dev/null | od -An -tx1); stty sane; echo \"got$x\"",
       "got 1b 5b 41"},
      {"F1 as two bytes", std::string("\0\x3B", 2),
       "stty raw -echo; x=$(dd bs=1 count=3 2>/dev/null | od -An -tx1); stty sane; echo \"got$x\"",
       "got 1b 4f 50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    x_text_mode();
    UseShellScript(c.script);
    backend.PushKeys(c.keys);
    EXPECT_EQ(RunCommandShell(), 0);
    EXPECT_GE(RowEndingWith(c.shown), 0) << TextRow(0) << "\n" << TextRow(1);
  }
}

// The menu tells the user to type EXIT: in capitals it leaves a real interactive shell too.
TEST_F(CommandShell, ExitInCapitalsLeavesTheShell) {
  setenv("SHELL", "/bin/sh", 1);
  backend.PushKeys("EXIT\r");
  EXPECT_EQ(RunCommandShell(), 0);
}

TEST_F(CommandShell, ShellThatCannotStartReportsFailure) {
  // One path does not exist; the other exists but is a directory, which cannot be executed.
  for (const std::string& shell : {dir_ + "/missing", dir_}) {
    SCOPED_TRACE(shell);
    setenv("SHELL", shell.c_str(), 1);
    EXPECT_NE(RunCommandShell(), 0);
  }
}

TEST_F(CommandShell, FileMenuRunsTheShellAndComesBack) {
  UseShellScript("echo inside");
  // Differs from the single dot a new object has, so a reset of the object on the way through the
  // shell would show.
  NumOfDots = 2;
  backend.PushKeys("d");
  FileMenu();
  EXPECT_GE(RowOf("Type EXIT to return to KOB 1.0"), 0);
  EXPECT_GE(RowOf("inside"), 0);
  EXPECT_EQ(machine.mode, VideoMode::Graphics);
  EXPECT_EQ(NumOfDots, 2);

  // A shell that cannot start: nothing is said, the menu just returns.
  setenv("SHELL", (dir_ + "/missing").c_str(), 1);
  backend.PushKeys("D");
  FileMenu();
  EXPECT_EQ(machine.mode, VideoMode::Graphics);
  const int message = RowOf("Type EXIT to return to KOB 1.0");
  ASSERT_GE(message, 0);
  // The rows below the message must be blank, which also rules out "inside" left over from the
  // first run.
  for (int r = message + 1; r < kTextRows; r++) EXPECT_EQ(TextRow(r), "") << r;
}

}  // namespace
