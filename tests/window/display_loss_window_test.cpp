// The display failing a request: another client destroys the program's window, so that the
// program's next request on it is an error of the X protocol, not a lost connection. The
// program ends at once with status 1 and one line on standard error, and keeps a changed
// object as a recovery copy, as it does when the X server dies.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

// Destroys the window as another client of the display, through libX11 opened at run time
// (its header's macros would clash with the test framework's names).
bool DestroyWindowFromOutside(const std::string& display, const std::string& window) {
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
  const auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(lib, "XOpenDisplay"));
  const auto destroy = reinterpret_cast<int (*)(void*, unsigned long)>(dlsym(lib, "XDestroyWindow"));
  const auto sync = reinterpret_cast<int (*)(void*, int)>(dlsym(lib, "XSync"));
  const auto close = reinterpret_cast<int (*)(void*)>(dlsym(lib, "XCloseDisplay"));
  bool done = false;
  if (open && destroy && sync && close) {
    if (void* d = open(display.c_str())) {
      destroy(d, std::strtoul(window.c_str(), nullptr, 0));
      sync(d, 0);
      close(d);
      done = true;
    }
  }
  dlclose(lib);
  return done;
}

TEST(DisplayLossWindow, AWindowDestroyedByAnotherClientEndsTheProgramAndKeepsTheObject) {
  TempDir dir, state;
  ASSERT_FALSE(dir.path().empty());
  ASSERT_FALSE(state.path().empty());
  const char* old = std::getenv("XDG_STATE_HOME");
  const std::string old_state = old ? old : "";
  setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  WindowSession s(dir.path());
  if (old) setenv("XDG_STATE_HOME", old_state.c_str(), 1);
  else unsetenv("XDG_STATE_HOME");
  ASSERT_TRUE(s.Started()) << s.Error();
  s.Keys("8");  // dot 0 up: the object is no longer the new one
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();

  ASSERT_TRUE(DestroyWindowFromOutside(s.DisplayName(), s.WindowId()));
  EXPECT_EQ(s.WaitForExit(2000), 1) << s.Output();
  const std::string err = s.StandardError();
  EXPECT_EQ(err.rfind("kob: the display failed a request (error ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  int copies = 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(state.path() + "/kob", ignored))
    copies += entry.path().filename().string().rfind("unsaved-", 0) == 0;
  EXPECT_EQ(copies, 1);
}

}  // namespace
