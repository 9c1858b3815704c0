// Loading a file by the file system's rules: a file the user may read and not write loads (as
// a user who is not root, whom the permission bits bind), and a symbolic link loads what it
// names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/as_other_user.h"
#include "tests/scratch_dir.h"
#include "ui/objectload.h"

namespace {

class OpenFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);  // a user who is not root may enter it
    file_ = dir_ + "/house.k10";
    WriteFileBytes(file_, ReadFileBytes(KOB_SOURCE_DIR "/objects/house.k10"));
    ASSERT_EQ(LoadObjectFile(file_).failure, LoadFailure::None);
  }

  ScratchDir scratch_{"kob-open"};
  const std::string dir_ = scratch_.path();
  std::string file_;
};

// The same bits for owner, group and others, so that the rule is the same whoever owns it.
TEST_F(OpenFile, WhatTheUserMayReadLoadsAsAUserWhoIsNotRoot) {
  struct Case {
    mode_t mode;
    bool loads;
  };
  const OtherUserRun reach = RunAsNonRoot([&] { return access(dir_.c_str(), X_OK) == 0; });
  if (reach == OtherUserRun::CannotDrop) GTEST_SKIP() << "cannot run as a user who is not root";
  if (reach == OtherUserRun::Failed) GTEST_SKIP() << "a user who is not root cannot reach " << dir_;
  for (const Case c :
       {Case{0444, true}, Case{0555, true}, Case{0666, true}, Case{0222, false}, Case{0000, false}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(chmod(file_.c_str(), c.mode), 0);
    const OtherUserRun run =
        RunAsNonRoot([&] { return (LoadObjectFile(file_).failure == LoadFailure::None) == c.loads; });
    if (run == OtherUserRun::CannotDrop) GTEST_SKIP() << "cannot run as a user who is not root";
    EXPECT_EQ(run, OtherUserRun::Passed);
  }
}

// Symbolic links are followed to what they name; only a regular file at the end loads.
TEST_F(OpenFile, ASymbolicLinkLoadsTheFileItNames) {
  namespace fs = std::filesystem;
  fs::create_directory(dir_ + "/folder");
  ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0644), 0);
  struct Case {
    const char* link;
    const char* target;
    bool loads;
  };
  const Case cases[] = {
      {"link.k10", "house.k10", true},    {"up.k10", "folder/../house.k10", true},
      {"twice.k10", "link.k10", true},    {"nowhere.k10", "missing.k10", false},
      {"to-folder.k10", "folder", false}, {"to-pipe.k10", "pipe", false},
  };
  for (const Case& c : cases) fs::create_symlink(c.target, dir_ + "/" + c.link);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const LoadedObject loaded = LoadObjectFile(dir_ + "/" + c.link);
    EXPECT_EQ(loaded.failure == LoadFailure::None, c.loads) << loaded.sentence;
  }
}

}  // namespace
