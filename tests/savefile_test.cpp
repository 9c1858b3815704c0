// The host side of saving: signals and kills in the middle of saves, FIFOs, temporary names.
#include "platform/host/savefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Two contents as large as an object file gets, so that a save takes a while.
const Bytes kOld(23000, 0x11), kNew(22000, 0x22);

// A child that saves old and new content in turn until a signal ends it, under the default
// dispositions, so that INT, TERM and HUP end it at once wherever the save does not hold them;
// it ends 1 as soon as a save fails. Returns once the child is saving.
pid_t StartSavingChild(const std::string& target) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    close(ready[0]);
    close(ready[1]);
    for (long i = 0;; i++)
      if (SaveFile(target, i % 2 ? kOld : kNew).outcome != SaveOutcome::Saved) _exit(1);
  }
  close(ready[1]);
  char byte;
  while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {
  }
  close(ready[0]);
  return child;
}

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    target_ = scratch_.path() + "/obj.k10";
    ASSERT_EQ(SaveFile(target_, kOld).outcome, SaveOutcome::Saved);
  }
  // Sends sig to a saving child after up to 4 ms, when it may be anywhere in a save, and
  // gives its wait status; the target must then hold one whole content or the other.
  int SignalASave(int sig) {
    const pid_t child = StartSavingChild(target_);
    if (child <= 0) {
      ADD_FAILURE() << "no child";
      return -1;
    }
    usleep(std::uniform_int_distribution<int>(0, 4000)(random_));
    kill(child, sig);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    const Bytes now = Read(target_);
    EXPECT_TRUE(now == kOld || now == kNew) << now.size() << " bytes";
    return status;
  }

  ScratchDir scratch_{"kob-savefile"};
  std::string target_;
  std::mt19937 random_{20261222};
};

// A quit signal that ends the process is held until the save is done: the process ends
// between saves, never in one, so no temporary file is left.
TEST_F(SaveFileTest, QuitSignalsDuringSavesLeaveAWholeFileAndNoTemporaryFile) {
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (int attempt = 0; attempt < 240; attempt++) {
    const int sig = signals[attempt % 3];
    SCOPED_TRACE("attempt " + std::to_string(attempt) + ", signal " + std::to_string(sig));
    const int status = SignalASave(sig);
    ASSERT_FALSE(WIFEXITED(status)) << "a save failed";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    ASSERT_EQ(Entries(scratch_.path()), std::vector<std::string>{"obj.k10"});
  }
}

TEST_F(SaveFileTest, KillsDuringSavesLeaveAWholeFileAndTheNextSaveClearsTheirTemporaryFiles) {
  // Temporary files that are not this save's to remove: another name's, a running process's.
  const std::string others = ".other.k10.kobsave-999999-0";
  const std::string running = ".obj.k10.kobsave-1-0";
  std::ofstream(scratch_.path() + "/" + others).put('x');
  std::ofstream(scratch_.path() + "/" + running).put('x');
  int left_behind = 0;
  for (int attempt = 0; attempt < 240; attempt++) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    SignalASave(SIGKILL);
    left_behind = static_cast<int>(Entries(scratch_.path()).size()) - 3;
  }
  // Killed children leave their temporary files; at most the last one's is still there.
  EXPECT_LE(left_behind, 1);
  ASSERT_EQ(SaveFile(target_, kNew).outcome, SaveOutcome::Saved);
  EXPECT_EQ(Read(target_), kNew);
  EXPECT_EQ(Entries(scratch_.path()), (std::vector<std::string>{running, others, "obj.k10"}));
}

// A FIFO is written as "wb" would write it, but a save never waits on it: without a reader
// it cannot be opened, and a reader that takes nothing fails the save.
TEST_F(SaveFileTest, FifoIsWrittenWithoutEverWaiting) {
  const std::string fifo = scratch_.path() + "/pipe.k10";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  alarm(10);  // a save that waits ends the test instead of hanging it
  EXPECT_EQ(SaveFile(fifo, kNew).outcome, SaveOutcome::CannotOpen);

  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const Bytes small(100, 0x33);
  EXPECT_EQ(SaveFile(fifo, small).outcome, SaveOutcome::Saved);
  Bytes got(200);
  EXPECT_EQ(read(reader, got.data(), got.size()), 100);
  got.resize(100);
  EXPECT_EQ(got, small);

  ASSERT_GT(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
  const SaveResult full = SaveFile(fifo, kNew);
  EXPECT_EQ(full.outcome, SaveOutcome::FailedInPlace);
  EXPECT_EQ(full.error, EAGAIN);
  alarm(0);
  close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Entries(scratch_.path()), (std::vector<std::string>{"obj.k10", "pipe.k10"}));
}

TEST(SaveTemporaryName, IsRecognisedOnlyInItsOwnForm) {
  struct Case {
    const char* name;
    bool temporary;
  };
  const Case cases[] = {
      {".obj.k10.kobsave-123-0", true},
      {".a b.kobsave-7-12", true},
      {"obj.k10.kobsave-123-0", false},
      {".obj.k10.kobsave-123", false},
      {".obj.k10.kobsave--1-0", false},
      {".obj.k10.kobsave-12x-0", false},
      {".obj.k10.kobsave-12-0x", false},
      {".kobsave-12-0", false},
      {"obj.k10", false},
      {".obj.k10.kobsave-12-0badf00d-3", true},
      {".obj.k10.kobsave-12-0BADF00D-3", false},
      {".obj.k10.kobsave-12-badf00d-3", false},
      {".obj.k10.kobsave-12-0badf00d-", false},
      {".obj.k10.kobsave-012-0badf00d-3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSaveTemporaryName(c.name), c.temporary) << c.name;
}

}  // namespace

namespace {

// In a sticky folder that others may write, a link is followed only when it is the user's or
// the folder owner's, as the kernel's protected-symlinks rule has it; elsewhere always.
TEST(SaveFileLinks, InASharedStickyFolderOnlyTheUsersOrTheOwnersLinkIsFollowed) {
  ScratchDir scratch("kob-sticky");
  ASSERT_FALSE(scratch.path().empty());
  const uid_t other = 65534;
  struct Case {
    const char* name;
    fs::perms mode;
    bool link_by_other, folder_by_other, followed;
  } cases[] = {
      {"the user's link", fs::perms::all | fs::perms::sticky_bit, false, false, true},
      {"another user's link", fs::perms::all | fs::perms::sticky_bit, true, false, false},
      {"the folder owner's link", fs::perms::all | fs::perms::sticky_bit, true, true, true},
      {"another user's link, folder not sticky", fs::perms::all, true, false, true},
      {"another user's link, sticky folder only the owner writes",
       fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
           fs::perms::others_exec | fs::perms::sticky_bit,
       true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.link_by_other || c.folder_by_other) && geteuid() != 0) {
      std::printf("skipped: links of another user need root to make\n");
      continue;
    }
    const std::string folder = scratch.path() + "/shared";
    fs::remove_all(folder);
    fs::create_directory(folder);
    const std::string target = scratch.path() + "/target.k10", link = folder + "/link.k10";
    WriteFileBytes(target, kOld);
    fs::create_symlink(target, link);
    if (c.link_by_other) {
      ASSERT_EQ(lchown(link.c_str(), other, other), 0);
    }
    if (c.folder_by_other) {
      ASSERT_EQ(chown(folder.c_str(), other, other), 0);
    }
    fs::permissions(folder, c.mode);
    const SaveResult result = SaveFile(link, kNew);
    EXPECT_EQ(result.outcome, c.followed ? SaveOutcome::Saved : SaveOutcome::LinkRefused);
    EXPECT_EQ(Read(target), c.followed ? kNew : kOld);
    EXPECT_TRUE(fs::is_symlink(link));
    fs::permissions(folder, fs::perms::owner_all);
  }
}

}  // namespace
