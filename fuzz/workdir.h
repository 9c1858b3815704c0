// A private working directory (under $TMPDIR, else /tmp) for runs whose dialogs save and
// load files.
#pragma once
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

class PrivateWorkDir {
 public:
  PrivateWorkDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/kob-work-XXXXXX";
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a private directory in " + name);
    path_ = name;
    char old[4096];
    if (getcwd(old, sizeof old)) old_ = old;
    if (chdir(path_.c_str()) != 0) throw std::runtime_error("cannot enter " + path_);
  }
  ~PrivateWorkDir() {
    Empty();
    if (!old_.empty() && chdir(old_.c_str()) != 0) std::perror("chdir");
    rmdir(path_.c_str());
  }
  PrivateWorkDir(const PrivateWorkDir&) = delete;
  PrivateWorkDir& operator=(const PrivateWorkDir&) = delete;

  // Removes every file the run left, so that each run starts from the same directory.
  void Empty() const {
    DIR* dir = opendir(path_.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") unlink((path_ + "/" + name).c_str());
    }
    closedir(dir);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_, old_;
};
