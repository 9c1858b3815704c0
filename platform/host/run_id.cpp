#include "platform/host/run_id.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kNonceDigits = 8;  // hexadecimal digits of the random part
constexpr std::string_view kLockPrefix = "run-", kLockSuffix = ".lock";

bool AllDigits(std::string_view s, bool hex) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string MakeRunId() {
  uint32_t nonce = 0;
  if (getentropy(&nonce, sizeof nonce) != 0) nonce = static_cast<uint32_t>(std::rand());
  char text[48];
  std::snprintf(text, sizeof text, "%ld-%08x", static_cast<long>(getpid()), nonce);
  return text;
}

}  // namespace

const std::string& OwnRunId() {
  static const std::string id = MakeRunId();
  return id;
}

bool IsRunId(std::string_view text) {
  const size_t dash = text.find('-');
  const std::string_view pid = text.substr(0, dash);
  if (!AllDigits(pid, false) || pid[0] == '0' || pid.size() > 9) return false;
  if (dash == std::string_view::npos) return true;
  const std::string_view nonce = text.substr(dash + 1);
  return nonce.size() == kNonceDigits && AllDigits(nonce, true);
}

long RunProcessId(std::string_view id) {
  return IsRunId(id) ? std::strtol(std::string(id.substr(0, id.find('-'))).c_str(), nullptr, 10) : -1;
}

#ifdef __EMSCRIPTEN__
bool RunIsGoing(std::string_view id) { return id == OwnRunId(); }
void HoldRunLock(const std::string&) {}
int ClaimEndedRun(const std::string&, std::string_view) { return kClaimedAlone; }
void ReleaseEndedRun(const std::string&, std::string_view, int) {}
void ReleaseRunLock() {}
void RemoveEndedRunLocks() {}
#else
namespace {

std::string lock_folder;  // where this run's lock file is, while it holds one
int lock_fd = -1;

std::string LockName(std::string_view id) {
  return std::string(kLockPrefix) + std::string(id) + std::string(kLockSuffix);
}

enum class LockState { kHeld, kFree, kNone };

// Whether the run's lock file in the lock folder is held by a running process.
LockState RunLockState(int folder_fd, std::string_view id) {
  const int fd = openat(folder_fd, LockName(id).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LockState::kNone;
  const bool free = flock(fd, LOCK_SH | LOCK_NB) == 0;
  close(fd);
  return free ? LockState::kFree : LockState::kHeld;
}

}  // namespace

bool RunIsGoing(std::string_view id) {
  if (id == OwnRunId()) return true;
  if (!IsRunId(id)) return false;
  if (!lock_folder.empty()) {
    const int folder_fd = open(lock_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const LockState state = folder_fd < 0 ? LockState::kNone : RunLockState(folder_fd, id);
    if (folder_fd >= 0) close(folder_fd);
    if (state != LockState::kNone) return state == LockState::kHeld;
  }
  const long pid = RunProcessId(id);
  // Another run named by this process's own id has ended: the id is this process's now.
  if (pid == getpid()) return false;
  // A process that may not be signalled (another user's) is taken as running.
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

namespace {

// Whether path still names the file open on fd.
bool NameGivesFile(const std::string& path, int fd) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// The lock file at path, created when missing and locked without waiting; -1 when another
// process holds it. Another run may remove the file as this one takes it, seeing it not yet
// locked: the lock counts only on the file the name still gives.
int TakeLockFile(const std::string& path) {
  for (int attempt = 0; attempt < 3; attempt++) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return -1;
    }
    if (NameGivesFile(path, fd)) return fd;
    close(fd);
  }
  return -1;
}

// Whether the lock file this run holds is still the one its name gives (the folder may have
// been removed and made again meanwhile).
bool HeldLockStands() { return NameGivesFile(lock_folder + "/" + LockName(OwnRunId()), lock_fd); }

}  // namespace

void HoldRunLock(const std::string& folder) {
  if (lock_fd >= 0 && folder == lock_folder && HeldLockStands()) return;
  ReleaseRunLock();
  const int fd = TakeLockFile(folder + "/" + LockName(OwnRunId()));
  if (fd < 0) return;
  lock_fd = fd;
  lock_folder = folder;
}

int ClaimEndedRun(const std::string& folder, std::string_view id) {
  return TakeLockFile(folder + "/" + LockName(id));
}

void ReleaseEndedRun(const std::string& folder, std::string_view id, int claim) {
  if (claim < 0) return;
  unlink((folder + "/" + LockName(id)).c_str());
  close(claim);
}

void ReleaseRunLock() {
  if (lock_fd < 0) return;
  unlink((lock_folder + "/" + LockName(OwnRunId())).c_str());
  close(lock_fd);
  lock_fd = -1;
  lock_folder.clear();
}

void RemoveEndedRunLocks() {
  if (lock_folder.empty()) return;
  const int folder_fd = open(lock_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = folder_fd < 0 ? nullptr : fdopendir(folder_fd);
  if (!dir) {
    if (folder_fd >= 0) close(folder_fd);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(kLockPrefix) || !name.ends_with(kLockSuffix)) continue;
    const std::string_view id =
        name.substr(kLockPrefix.size(), name.size() - kLockPrefix.size() - kLockSuffix.size());
    if (IsRunId(id) && id != OwnRunId() && RunLockState(folder_fd, id) == LockState::kFree)
      unlinkat(folder_fd, entry->d_name, 0);
  }
  closedir(dir);
}
#endif
