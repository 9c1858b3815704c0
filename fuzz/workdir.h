// A private working directory under /tmp for runs whose dialogs save and load files.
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
    char name[] = "/tmp/kob-work-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("cannot make a private directory");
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
