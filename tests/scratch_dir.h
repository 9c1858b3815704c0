// A fresh directory under $TMPDIR (else /tmp) for tests on real files, removed with all it holds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A file's bytes (none when it cannot be read), and a file made to hold the bytes given.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

class ScratchDir {
 public:
  // Makes <tmp>/<prefix>-XXXXXX; path() is empty when that failed.
  explicit ScratchDir(const char* prefix);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A scratch directory that is the current directory while it lives: the dialogs and the
// listing work on the current directory.
class CurrentScratchDir : public ScratchDir {
 public:
  explicit CurrentScratchDir(const char* prefix);
  ~CurrentScratchDir();

  // False when the directory could not be made or entered.
  bool entered() const { return entered_; }

 private:
  std::string old_cwd_;
  bool entered_ = false;
};

// The current directory of runs whose dialogs save and load files (the fuzz targets, the soak
// test): throws when it cannot be made or entered, and is emptied between runs.
class PrivateWorkDir : public CurrentScratchDir {
 public:
  PrivateWorkDir();
  // Removes every file the run left, so that each run starts from the same directory.
  void Empty() const;
};
