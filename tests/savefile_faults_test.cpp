// The safe save against the file system's rules: the mode of a new file and of a replaced
// one, the file-size limit, a file system that reserves no room, and what reaches the disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/host/io_seam.h"
#include "platform/host/savefile.h"
#include "tests/scratch_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

// What the fsync seam saw: regular files and folders flushed, and the file's size then.
struct Synced {
  int files = 0, folders = 0;
  off_t file_size = -1;
};
Synced synced;
int CountingFsync(int fd) {
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) synced.folders++;
  else if (S_ISREG(st.st_mode)) {
    synced.files++;
    synced.file_size = st.st_size;
  }
  return ::fsync(fd);
}

int refused_errno = 0;
int RefusingFallocate(int, int, off_t, off_t) {
  errno = refused_errno;
  return -1;
}

class SaveFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    old_umask_ = umask(022);
  }
  void TearDown() override {
    umask(old_umask_);
    io_seam::Fsync = ::fsync;
    io_seam::Fallocate = ::fallocate;
  }
  // A file with a second name: a save writes it in place, where the room is reserved first.
  std::string LinkedFile(const Bytes& content) {
    const std::string path = dir_ + "/linked.k10";
    WriteFileBytes(path, content);
    EXPECT_EQ(link(path.c_str(), (dir_ + "/other-name.k10").c_str()), 0);
    return path;
  }

  ScratchDir scratch_{"kob-savefaults"};
  const std::string dir_ = scratch_.path();
  mode_t old_umask_ = 0;
  const Bytes old_ = Bytes(3000, 0x11), new_ = Bytes(2000, 0x22);
};

// A new file gets 0666 less the umask, as fopen(name, "wb") gives it.
TEST_F(SaveFaults, ANewFileFollowsTheUmask) {
  struct Case {
    mode_t umask, mode;
  };
  for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{002, 0664}, Case{0, 0666}}) {
    SCOPED_TRACE(c.umask);
    const std::string path = dir_ + "/new-" + std::to_string(c.umask) + ".k10";
    umask(c.umask);
    ASSERT_EQ(SaveFile(path, new_).outcome, SaveOutcome::Saved);
    EXPECT_EQ(ModeOf(path), c.mode);
    EXPECT_EQ(ReadFileBytes(path), new_);
  }
}

// A replaced file keeps its whole mode, set-id and sticky bits included, whatever the umask.
TEST_F(SaveFaults, AReplacedFileKeepsItsWholeMode) {
  umask(077);
  for (const mode_t mode : {02644, 04755, 01644, 06664, 0400}) {
    SCOPED_TRACE(mode);
    const std::string path = dir_ + "/mode-" + std::to_string(mode) + ".k10";
    WriteFileBytes(path, old_);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_EQ(ModeOf(path), mode);
    ASSERT_EQ(SaveFile(path, new_).outcome, SaveOutcome::Saved);
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(ReadFileBytes(path), new_);
  }
}

// Under a file-size limit a content of exactly the limit is saved; one byte more is refused
// before the old file changes.
TEST_F(SaveFaults, AContentOfExactlyTheFileSizeLimitIsSaved) {
  const std::string path = LinkedFile(old_);
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct sigaction ignore {
  }, old_action{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  const rlim_t limit = 5000;
  rlimit lowered = old_limit;
  lowered.rlim_cur = limit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
  const SaveResult exact = SaveFile(path, Bytes(limit, 0x33));
  const Bytes after_exact = ReadFileBytes(path);
  const SaveResult over = SaveFile(path, Bytes(limit + 1, 0x44));
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);

  EXPECT_EQ(exact.outcome, SaveOutcome::Saved);
  EXPECT_EQ(after_exact, Bytes(limit, 0x33));
  EXPECT_EQ(over.outcome, SaveOutcome::FailedKept);
  EXPECT_EQ(over.error, EFBIG);
  EXPECT_EQ(ReadFileBytes(path), Bytes(limit, 0x33));
}

// A file system that cannot reserve room saves all the same; one that is full keeps the file.
TEST_F(SaveFaults, TheRoomReservationRefusedByTheFileSystem) {
  struct Case {
    int error;
    SaveOutcome outcome;
  };
  for (const Case c : {Case{EOPNOTSUPP, SaveOutcome::Saved}, Case{ENOSPC, SaveOutcome::FailedKept},
                       Case{EDQUOT, SaveOutcome::FailedKept}}) {
    SCOPED_TRACE(c.error);
    const std::string path = LinkedFile(old_);
    refused_errno = c.error;
    io_seam::Fallocate = RefusingFallocate;
    const SaveResult result = SaveFile(path, new_);
    io_seam::Fallocate = ::fallocate;
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(ReadFileBytes(path), c.outcome == SaveOutcome::Saved ? new_ : old_);
    unlink(path.c_str());
    unlink((dir_ + "/other-name.k10").c_str());
  }
}

// The content is on the disk before the save reports it saved: the new file before it is
// renamed into place (and the folder after), or the file written in place.
TEST_F(SaveFaults, TheContentIsFlushedToTheDisk) {
  io_seam::Fsync = CountingFsync;
  struct Case {
    const char* name;
    std::string path;
    int folders;
  };
  WriteFileBytes(dir_ + "/old.k10", old_);
  const Case cases[] = {
      {"a new file", dir_ + "/fresh.k10", 1},
      {"a file replaced", dir_ + "/old.k10", 1},
      {"a file with two names, in place", LinkedFile(old_), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    synced = {};
    ASSERT_EQ(SaveFile(c.path, new_).outcome, SaveOutcome::Saved);
    EXPECT_EQ(synced.files, 1);
    EXPECT_EQ(synced.file_size, static_cast<off_t>(new_.size()));
    EXPECT_EQ(synced.folders, c.folders);
  }
}

}  // namespace
