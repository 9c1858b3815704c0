// Recovery copies that a test run makes (the file menu and quitting keep changed objects)
// go to a folder of the run's own, never to the user's state folder: one object of this
// class in each test program sets XDG_STATE_HOME for the whole run.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/temp_root.h"

class PrivateStateHome {
 public:
  PrivateStateHome() {
    std::string name = TempPattern("kob-test-state");
    if (!mkdtemp(name.data())) return;
    path_ = name;
    owner_ = getpid();
    setenv("XDG_STATE_HOME", path_.c_str(), 1);
  }
  // Only by the process that made it: a forked child that calls exit() leaves it alone.
  ~PrivateStateHome() {
    std::error_code ignored;
    if (!path_.empty() && getpid() == owner_) std::filesystem::remove_all(path_, ignored);
  }
  PrivateStateHome(const PrivateStateHome&) = delete;
  PrivateStateHome& operator=(const PrivateStateHome&) = delete;

 private:
  std::string path_;
  pid_t owner_ = 0;
};
