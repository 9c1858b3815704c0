// Recovery copies that a test run makes (the file menu and quitting keep changed objects)
// go to a folder of the run's own, never to the user's state folder: one object of this
// class in each test program sets XDG_STATE_HOME for the whole run.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

class PrivateStateHome {
 public:
  PrivateStateHome() {
    std::string name = "/tmp/kob-test-state-XXXXXX";
    if (!mkdtemp(name.data())) return;
    path_ = name;
    setenv("XDG_STATE_HOME", path_.c_str(), 1);
  }
  ~PrivateStateHome() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  PrivateStateHome(const PrivateStateHome&) = delete;
  PrivateStateHome& operator=(const PrivateStateHome&) = delete;

 private:
  std::string path_;
};
