/*
 * Finds or makes the per-user state folder and keeps time-stamped copies in it. RecoveryFolder
 * comes first, since the other functions take the folder as given and do not check its owner or
 * mode again. WriteNewCopy builds a name from prefix, stamp and number, and CopyOrder takes such a
 * name apart again into a sort key; pruning and the search for the newest copy both rest on that
 * key, so the two must change together. Failures come back as false or an empty string, except in
 * RemoveOldCopies, which gives up silently.
 */
#include "ui/recovery_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/host/io_seam.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kCopiesKept = 20;
constexpr std::time_t kYoungestRemoved = 7 * 24 * 60 * 60;  // seconds
constexpr const char* kExtension = ".k10";
constexpr size_t kStampLength = 15;      // YYYYMMDD-HHMMSS
constexpr off_t kLargestCopy = 1 << 20;  // far beyond any object file

std::string FolderPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is passed over as if unset, so the folder never depends on the
  // directory the program was started in.
  if (state && state[0] == '/') return std::string(state) + "/kob";
  const char* home = std::getenv("HOME");
  if (!home || home[0] == '\0') {
    const passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (!home || home[0] == '\0') return "";
  return std::string(home) + "/.local/state/kob";
}

// Makes the folder and those above it that are missing; false with errno set on failure.
bool MakeFolders(const std::string& folder) {
  // The search starts at 1 to skip the leading slash: /home/u gives /home, then /home/u when find
  // returns npos and substr takes the whole path. EEXIST also comes back for a plain file of that
  // name, which RecoveryFolder's S_ISDIR test catches for the last part.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return true;
}

// Checks the shape only, digits with a dash at index 8, so 99999999-999999 passes too.
bool IsStamp(const std::string& text, size_t at) {
  if (at + kStampLength > text.size()) return false;
  for (size_t i = 0; i < kStampLength; i++) {
    const char c = text[at + i];
    if (i == 8 ? c != '-' : (c < '0' || c > '9')) return false;
  }
  return true;
}

// Orders copies of one kind as they were made: the stamp, then the number after it (none
// counts as 1). Empty for a name that is no copy of that kind.
std::string CopyOrder(const std::string& name, const char* prefix) {
  const size_t lead = std::strlen(prefix), extension = std::strlen(kExtension);
  if (name.size() < lead + kStampLength + extension || name.compare(0, lead, prefix) != 0 ||
      name.compare(name.size() - extension, extension, kExtension) != 0)
    return "";
  std::string rest = name.substr(lead, name.size() - lead - extension);
  std::string number = "1";
  // The length test above guarantees at least kStampLength characters here, so the subtraction
  // cannot wrap. For 20240102-030405-2 the last 15 characters are no stamp, so the 2 is split off
  // as the number and the stamp is looked for again.
  if (!IsStamp(rest, rest.size() - kStampLength)) {
    const size_t dash = rest.rfind('-');
    // At most six digits may follow the dash, which keeps the padding length 6 - number.size()
    // below from wrapping.
    if (dash == std::string::npos || dash + 1 == rest.size() || rest.size() - dash > 7 ||
        rest.find_first_not_of("0123456789", dash + 1) != std::string::npos)
      return "";
    number = rest.substr(dash + 1);
    rest.resize(dash);
    if (rest.size() < kStampLength || !IsStamp(rest, rest.size() - kStampLength)) return "";
  }
  const size_t stamp_at = rest.size() - kStampLength;
  // The unsaved kind has nothing between prefix and stamp; the replaced kind has NAME-.
  const bool replaced = std::strcmp(prefix, kReplacedPrefix) == 0;
  if (replaced ? stamp_at < 2 || rest[stamp_at - 1] != '-' : stamp_at != 0) return "";
  // Zero padding makes plain string order match number order: 2 becomes 000002 and sorts before
  // 000010.
  return rest.substr(stamp_at) + std::string(6 - number.size(), '0') + number;
}

}  // namespace

bool RecoveryFolder(std::string& folder, std::string& why) {
  folder = FolderPath();
  if (folder.empty()) {
    why = "neither XDG_STATE_HOME nor HOME names a folder";
    return false;
  }
  struct stat st;
  if (!MakeFolders(folder) || stat(folder.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  // The first test that fails sets why and falls through to the return of false; only a folder
  // that passes all three returns true.
  if (!S_ISDIR(st.st_mode)) why = std::strerror(ENOTDIR);
  else if (st.st_uid != geteuid()) why = "the folder belongs to another user, so it is not used";
  else if (st.st_mode & (S_IWGRP | S_IWOTH)) why = "others may write to the folder, so it is not used";
  else return true;
  return false;
}

std::string WriteNewCopy(const std::string& folder, const std::string& prefix, const Bytes& bytes) {
  char stamp[kStampLength + 1];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  for (int n = 1; n < 1000; n++) {
    const std::string path =
        folder + "/" + prefix + stamp + (n == 1 ? "" : "-" + std::to_string(n)) + kExtension;
    // O_EXCL makes the test for a taken name and the creation one step, so two programs saving in
    // the same second get different names.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return "";
    bool ok = WriteAllAndSync(fd, bytes);
    // The error is saved at once because close and unlink may overwrite errno, which the caller
    // reads for its message.
    int error = errno;
    if (close(fd) != 0 && ok) {
      ok = false;
      error = errno;
    }
    if (ok) return path;
    // A half-written copy must go, or its valid name would let it count as the newest copy.
    unlink(path.c_str());
    errno = error;
    return "";
  }
  errno = EEXIST;
  return "";
}

bool IsCopyName(const std::string& name, const char* prefix) { return !CopyOrder(name, prefix).empty(); }

void RemoveOldCopies(const std::string& folder, const char* prefix) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // From here the stream owns fd: closedir closes it, and only a failed fdopendir leaves it to be
  // closed by hand.
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return;
  }
  struct Copy {
    std::string order, name;
    std::time_t modified;
  };
  std::vector<Copy> copies;
  while (const dirent* entry = readdir(dir)) {
    std::string order = CopyOrder(entry->d_name, prefix);
    struct stat st;
    if (!order.empty() && fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
      copies.push_back({std::move(order), entry->d_name, st.st_mtime});
  }
  if (copies.size() > kCopiesKept) {
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) { return a.order < b.order; });
    const std::time_t cutoff = std::time(nullptr) - kYoungestRemoved;
    // With 23 copies i runs over 0, 1 and 2, the oldest three, and each goes only if it was also
    // modified before the cutoff. The folder can therefore hold more than kCopiesKept.
    for (size_t i = 0; i + kCopiesKept < copies.size(); i++)
      if (copies[i].modified < cutoff) unlinkat(fd, copies[i].name.c_str(), 0);
  }
  closedir(dir);
}

std::string NewestCopyHolding(const std::string& folder, const char* prefix, const Bytes& bytes) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return "";
  std::string newest, newest_order;
  while (const dirent* entry = readdir(dir)) {
    std::string order = CopyOrder(entry->d_name, prefix);
    // An empty newest_order sorts before every real key, so the first valid name is always taken.
    if (!order.empty() && order > newest_order) {
      newest_order = std::move(order);
      newest = entry->d_name;
    }
  }
  closedir(dir);
  if (newest.empty()) return "";
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return "";
  Bytes held;
  const bool same = ReadCopy(fd, newest.c_str(), held) && held == bytes;
  close(fd);
  return same ? folder + "/" + newest : "";
}

bool ReadCopy(int folder_fd, const char* name, Bytes& bytes) {
  // O_NONBLOCK keeps the open from waiting on a named pipe, which the S_ISREG test then refuses.
  const int fd = openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestCopy;
  bytes.assign(ok ? static_cast<size_t>(st.st_size) : 0, 0);
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 here means the file became shorter after fstat, so the copy counts as
    // unreadable.
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  close(fd);
  return ok;
}

bool WriteAllAndSync(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop goes on from done until all are handed
    // over.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return io_seam::Fsync(fd) == 0;
}
