// The real program against files that fight back: a FIFO where an object file should be,
// and a file-size limit during a save.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WaitForFile(const std::string& path, const std::vector<uint8_t>& bytes, int timeout_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (FileBytes(path) == bytes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void Dialog(WindowSession& s, const std::string& keys) {
  s.Keys(keys);
  s.Key("Return", 1);
  s.Keys(" ");
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<uint8_t> kNewObject = {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// A FIFO as kob.k10 and as the name in both dialogs: each is refused at once (opening it
// the usual way waits for a writer for ever) and the editor goes on to save a real file.
TEST(HostileFilesWindow, FifoIsRefusedAtStartAndInBothDialogs) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.path() + "/kob.k10").c_str(), 0644), 0);
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  Dialog(s, "flkob.k10");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  Dialog(s, "fskob.k10");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  Dialog(s, "fsafter.k10");
  EXPECT_TRUE(WaitForFile(dir.path() + "/after.k10", kNewObject)) << s.Output();
  EXPECT_TRUE(fs::is_fifo(dir.path() + "/kob.k10"));
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  s.Keys("fq");
  EXPECT_EQ(s.WaitForExit(), 0) << s.Output();
}

// Under a file-size limit smaller than the object, the save fails as a full disk would
// (the program is not killed by SIGXFSZ): the old file stays whole, no temporary file is
// left, and once the limit is raised the object still in memory saves.
TEST(HostileFilesWindow, SavePastTheFileSizeLimitKeepsTheOldFileAndTheObject) {
  TempDir dir;
  const std::string sample = std::string(KOB_SOURCE_DIR) + "/objects/kob.k10";
  const std::vector<uint8_t> object = FileBytes(sample);
  ASSERT_GT(object.size(), 1000u);
  fs::copy_file(sample, dir.path() + "/big.k10");
  std::ofstream(dir.path() + "/old.k10", std::ios::binary).write("\x01\0\0\0\0\0\0\0\0\0", 10);
  // The program runs under the limit; its process id stays the wrapper's through the execs.
  const std::string wrapper = dir.path() + "/limited.sh";
  std::ofstream(wrapper) << "#!/bin/sh\necho $$ > pid\nexec prlimit --fsize=1000:unlimited " KOB_BINARY "\n";
  fs::permissions(wrapper, fs::perms::owner_all);

  WindowSession s(dir.path(), wrapper);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  Dialog(s, "flbig.k10");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  Dialog(s, "fsold.k10");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_EQ(FileBytes(dir.path() + "/old.k10"), kNewObject);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"big.k10", "limited.sh", "old.k10", "pid"}));

  std::string pid;
  std::ifstream(dir.path() + "/pid") >> pid;
  ASSERT_EQ(s.Run({"prlimit", "--pid", pid, "--fsize=unlimited"}), 0);
  Dialog(s, "fsold.k10");
  EXPECT_TRUE(WaitForFile(dir.path() + "/old.k10", object)) << s.Output();
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  s.Keys("fq");
  EXPECT_EQ(s.WaitForExit(), 0) << s.Output();
}

}  // namespace
