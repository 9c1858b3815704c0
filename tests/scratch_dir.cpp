/*
 * Makes temporary directories for tests and removes them when their objects go. An empty path
 * marks a directory that was not made, and later steps then do nothing. The entering variant
 * remembers the old current directory and returns there before the base destructor deletes the
 * tree.
 */
#include "tests/scratch_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "tests/temp_root.h"

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ScratchDir::ScratchDir(const char* prefix) {
  std::string pattern = TempPattern(prefix);
  // mkdtemp replaces the X's in the string itself, so the pattern holds the real name afterwards.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  chmod(path_.c_str(), 0700);  // a test may have left it read-only
  std::error_code ignored;
  // The error_code form reports a failed removal without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, ignored);
}

CurrentScratchDir::CurrentScratchDir(const char* prefix) : ScratchDir(prefix) {
  char cwd[PATH_MAX];
  if (path().empty() || !getcwd(cwd, sizeof cwd)) return;
  old_cwd_ = cwd;
  entered_ = chdir(path().c_str()) == 0;
}

CurrentScratchDir::~CurrentScratchDir() {
  if (entered_ && chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_cwd_;
}

PrivateWorkDir::PrivateWorkDir() : CurrentScratchDir("kob-work") {
  // The base is complete by now, so its destructor still cleans up after the throw.
  if (!entered()) throw std::runtime_error("cannot make and enter a private directory");
}

void PrivateWorkDir::Empty() const {
  std::error_code ignored;
  // Only the entries go; the directory stays because it is the current one.
  for (const auto& entry : std::filesystem::directory_iterator(path(), ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}
