// Every way out of the real program in its real window: the window closed, a quit signal,
// the X server dying, each in the states a user can be in. Closing and signals end as
// "[Q]uit" does (status 0, the exit text on standard output, a recovery copy exactly when
// [Q]uit keeps one); a dead display ends the program at once with status 1 and one line on
// standard error. No child of the program (the command shell) outlives it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

// Standard output ends with the exit text: its title line and the two lines after it.
bool EndsWithExitText(const std::string& out) {
  const std::string title = "KOB v1.1 - 3D object editor\n";
  const size_t at = out.rfind(title);
  if (at == std::string::npos) return false;
  const std::string rest = out.substr(at + title.size());
  return std::count(rest.begin(), rest.end(), '\n') == 2 && rest.back() == '\n';
}

// Recovery copies in the state folder, as their writer names them.
int RecoveryCopies(const std::string& state_home) {
  std::error_code ignored;
  int n = 0;
  for (const auto& entry : fs::directory_iterator(state_home + "/kob", ignored)) {
    const std::string name = entry.path().filename();
    if (name.rfind("unsaved-", 0) == 0 && entry.path().extension() == ".k10") n++;
  }
  return n;
}

// The processes whose parent is pid, from /proc.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t paren = line.rfind(')');  // the name may hold blanks and parentheses
    if (paren == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + paren + 1, " %c %d", &state, &parent) == 2 && parent == pid)
      children.push_back(std::stoi(name));
  }
  return children;
}

bool Gone(pid_t pid) { return kill(pid, 0) == -1 && errno == ESRCH; }

// Waits until the picture stops changing but for the text cursor's blink, which a plain
// wait for a still picture may never see settle: three screenshots in a row that differ
// in no more pixels than the cursor's cell covers.
bool WaitUntilSettled(WindowSession& s, int timeout_ms = 5000) {
  constexpr int kCursorPixels = 400;  // one 9x16 cell shown at 12x29 is 348
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  Image before;
  int alike = 0;
  for (; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
    if (!s.Screenshot()) continue;
    const Image& now = s.LastImage();
    int differ = kCursorPixels + 1;
    if (now.width == before.width && now.height == before.height) {
      differ = 0;
      for (size_t i = 0; i < now.rgb.size(); i += 3)
        if (now.rgb[i] != before.rgb[i] || now.rgb[i + 1] != before.rgb[i + 1] ||
            now.rgb[i + 2] != before.rgb[i + 2])
          differ++;
    }
    alike = differ <= kCursorPixels ? alike + 1 : 0;
    if (alike == 2) return true;
    before = now;
  }
  return false;
}

// Where the user is when the program is told to end.
struct State {
  const char* name;
  bool intro;        // kob.k10 in the folder, so the intro spins it
  bool changed;      // the object was edited first
  const char* keys;  // typed after the edit
  bool ends_with_return;
  bool shell;  // a child of the program runs
};

const State kIntro = {"the intro", true, false, "", false, false};
const State kEditorUnchanged = {"the editor, object as it started", false, false, "", false, false};
const State kAfterIntro = {
    "the editor after the intro, object as it started", true, false, " ", false, false};
const State kEditor = {"the editor", false, true, "", false, false};
const State kPrompt = {"the vertex count prompt", false, true, "Cy", false, false};
const State kDialog = {"the load dialog", false, true, "fl", false, false};
const State kHelp = {"the help screen", false, true, "?", false, false};
const State kPick = {"a pick of a vertex", false, true, "Cy3", true, false};
const State kShell = {"the command shell", false, true, "fd", false, true};

// A session in a fresh folder, with a state folder of its own and /bin/sh as the shell.
class QuitWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* state_home = std::getenv("XDG_STATE_HOME");
    if (state_home) old_state_home_ = state_home;
    setenv("SHELL", "/bin/sh", 1);
    copies_after_quit_ = CopiesAfterQuit();
  }
  void TearDown() override {
    if (old_state_home_.empty()) unsetenv("XDG_STATE_HOME");
    else setenv("XDG_STATE_HOME", old_state_home_.c_str(), 1);
  }

  // Starts the program and brings it into state.
  std::unique_ptr<WindowSession> Start(const State& state) {
    dir_ = std::make_unique<TempDir>();
    state_home_ = std::make_unique<TempDir>();
    setenv("XDG_STATE_HOME", state_home_->path().c_str(), 1);
    if (state.intro)
      fs::copy_file(std::string(KOB_SOURCE_DIR) + "/objects/kob.k10", dir_->path() + "/kob.k10");
    auto s = std::make_unique<WindowSession>(dir_->path());
    if (!s->Started()) return s;
    if (state.intro) std::this_thread::sleep_for(std::chrono::milliseconds(500));  // spinning: never still
    else EXPECT_TRUE(WaitUntilSettled(*s));
    if (state.changed) {
      s->Keys("8");  // dot 0 up: the object differs from the new one
      EXPECT_TRUE(WaitUntilSettled(*s));
    }
    if (*state.keys == '\0') return s;
    s->Keys(state.keys);
    if (state.ends_with_return) s->Key("Return", 1);
    EXPECT_TRUE(WaitUntilSettled(*s));
    return s;
  }

  // How many recovery copies [Q]uit keeps of a changed object: the measure for every other
  // way out.
  int CopiesAfterQuit() {
    auto s = Start(kEditor);
    EXPECT_TRUE(s->Started()) << s->Error();
    s->Keys("fq");
    EXPECT_EQ(s->WaitForExit(), 0) << s->Output();
    return RecoveryCopies(state_home_->path());
  }

  struct Ending {
    int status = -1;
    std::string out, err;
  };

  // Starts the program, brings it into state and ends it with end (which returns the exit
  // status). Checks what every way out must do: no child left, a recovery copy exactly when
  // [Q]uit would keep one.
  Ending EndIn(const State& state, const std::function<int(WindowSession&)>& end) {
    auto s = Start(state);
    if (!s->Started()) {
      ADD_FAILURE() << s->Error();
      return {};
    }
    const std::vector<pid_t> children = ChildrenOf(s->ProgramPid());
    EXPECT_EQ(children.empty(), !state.shell);
    const int status = end(*s);
    EXPECT_EQ(RecoveryCopies(state_home_->path()), state.changed ? copies_after_quit_ : 0);
    for (pid_t child : children) EXPECT_TRUE(Gone(child)) << "child " << child << " outlived the program";
    return {status, s->StandardOutput(), s->StandardError()};
  }

  // As after [Q]uit: status 0, the exit text on standard output, nothing on standard error.
  static void ExpectEndedAsQuitDoes(const Ending& e) {
    EXPECT_EQ(e.status, 0) << e.out << e.err;
    EXPECT_TRUE(EndsWithExitText(e.out)) << e.out;
    EXPECT_EQ(e.err, "");
  }

  std::unique_ptr<TempDir> dir_, state_home_;
  std::string old_state_home_;
  int copies_after_quit_ = 0;
};

TEST_F(QuitWindow, ClosingTheWindowEndsAsQuitDoes) {
  for (const State& state : {kIntro, kAfterIntro, kEditorUnchanged, kEditor, kDialog, kHelp, kShell}) {
    SCOPED_TRACE(state.name);
    ExpectEndedAsQuitDoes(EndIn(state, [](WindowSession& s) { return s.Close(); }));
  }
}

TEST_F(QuitWindow, QuitSignalsEndAsQuitDoes) {
  struct Case {
    State state;
    int signal;
  };
  const Case cases[] = {{kEditorUnchanged, SIGTERM},
                        {kEditor, SIGTERM},
                        {kDialog, SIGTERM},
                        {kHelp, SIGHUP},
                        {kPick, SIGINT},
                        {kShell, SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state.name) + ", " + strsignal(c.signal));
    ExpectEndedAsQuitDoes(EndIn(c.state, [&c](WindowSession& s) {
      s.Signal(c.signal);
      return s.WaitForExit();
    }));
  }
}

TEST_F(QuitWindow, DeadDisplayEndsTheProgramAtOnce) {
  for (const State& state : {kIntro, kEditor, kPrompt, kDialog, kHelp, kPick, kShell}) {
    SCOPED_TRACE(state.name);
    const Ending e = EndIn(state, [](WindowSession& s) {
      s.KillServer();
      return s.WaitForExit(1000);
    });
    EXPECT_EQ(e.status, 1) << "-1: the program did not end within a second; " << e.out << e.err;
    EXPECT_EQ(e.err, "kob: lost the connection to the display\n");
  }
}

}  // namespace
