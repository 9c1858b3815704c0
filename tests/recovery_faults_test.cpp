// Recovery copies against the file system's rules: the folder only the user may enter, the
// copy on the disk, the oldest copy of one second removed first, the home of the user's entry
// in the password file when HOME is unset.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/fixedl.h"
#include "platform/host/io_seam.h"
#include "state/state.h"
#include "tests/as_other_user.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"
#include "ui/recovery.h"

namespace {

namespace fs = std::filesystem;

int regular_syncs = 0;
off_t synced_size = -1;
int CountingFsync(int fd) {
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    regular_syncs++;
    synced_size = st.st_size;
  }
  return ::fsync(fd);
}

class RecoveryFaults : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_FALSE(scratch_.path().empty());
    if (const char* old = std::getenv("XDG_STATE_HOME")) old_state_ = old;
    setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    old_umask_ = umask(022);
    NoteObjectStored();
  }
  void TearDown() override {
    umask(old_umask_);
    io_seam::Fsync = ::fsync;
    setenv("XDG_STATE_HOME", old_state_.c_str(), 1);
    EditorTest::TearDown();
  }
  // Changes the object, so that each call keeps a new copy.
  void KeepChanged() {
    DotObject[0].oz = FromInt(++height_);
    testing::internal::CaptureStdout();
    KeepRecoveryCopy();
    out_ = testing::internal::GetCapturedStdout();
  }
  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Made() const {
    return fs::path(out_.substr(out_.rfind(' ') + 1, out_.size() - out_.rfind(' ') - 2)).filename();
  }

  ScratchDir scratch_{"kob-recfaults"};
  const fs::path root_ = scratch_.path();
  const fs::path folder_ = root_ / "state" / "kob";
  std::string old_state_, out_;
  mode_t old_umask_ = 0;
  int height_ = 0;
};

// Others may neither list nor enter the folders made for the copies, whatever the umask.
TEST_F(RecoveryFaults, TheFoldersMadeAreTheUsersAlone) {
  KeepChanged();
  for (const fs::path& folder : {root_ / "state", folder_}) {
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
  }
}

// Copies of one second are numbered on past 10: the oldest, the plain name and then -2, go
// first, never -10 (which sorts first as text).
TEST_F(RecoveryFaults, TheOldestCopiesOfOneSecondGoFirst) {
  fs::create_directories(folder_);
  std::vector<std::string> old;
  for (int n = 1; n <= 20; n++)
    old.push_back("unsaved-20200101-000000" + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".k10");
  // A month old, as their names say: copies younger than a week are never removed.
  for (const std::string& name : old) {
    WriteFileBytes(folder_ / name, {1});
    fs::last_write_time(folder_ / name, fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
  }
  KeepChanged();
  std::vector<std::string> expected = {Made()};
  KeepChanged();
  expected.push_back(Made());
  expected.insert(expected.end(), old.begin() + 2, old.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(folder_), expected);
}

// The copy is on the disk before the program says it was kept.
TEST_F(RecoveryFaults, TheCopyIsFlushedToTheDisk) {
  io_seam::Fsync = CountingFsync;
  KeepChanged();
  ASSERT_EQ(Names(folder_).size(), 1u);
  EXPECT_EQ(regular_syncs, 1);
  EXPECT_EQ(synced_size, static_cast<off_t>(fs::file_size(folder_ / Names(folder_)[0])));
}

// With neither XDG_STATE_HOME nor HOME set, the folder is under the home of the user's entry
// in the password file. Run as "nobody", whose home does not exist, so that the failure names
// the folder and nothing is written to a real home.
TEST_F(RecoveryFaults, WithoutHomeTheUsersEntryNamesTheFolder) {
  const passwd* nobody = getpwnam("nobody");
  if (getuid() != 0 || !nobody) GTEST_SKIP() << "needs root, to run as nobody";
  const std::string home = nobody->pw_dir;
  if (fs::exists(home)) GTEST_SKIP() << "nobody's home " << home << " exists";
  const std::string report = root_ / "report";
  const int fd = open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  DotObject[0].oz = FromInt(9);
  const OtherUserRun run = RunAsNonRoot([&] {
    unsetenv("XDG_STATE_HOME");
    unsetenv("HOME");
    if (dup2(fd, 2) != 2) return false;
    KeepRecoveryCopy();
    return true;
  });
  close(fd);
  ASSERT_EQ(run, OtherUserRun::Passed);
  const std::vector<uint8_t> bytes = ReadFileBytes(report);
  const std::string said(bytes.begin(), bytes.end());
  EXPECT_NE(said.find("could not be kept in " + home + "/.local/state/kob: "), std::string::npos) << said;
}

}  // namespace
