#include "ui/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host/io_seam.h"
#include "ui/k10file.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kCopiesKept = 20;
constexpr const char* kPrefix = "unsaved-";
constexpr const char* kExtension = ".k10";
constexpr size_t kStampLength = 15;  // YYYYMMDD-HHMMSS

// The start-up object is the new object, one dot at the origin: it counts as stored.
Bytes stored = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// What the newest recovery copy holds, so that a second call for the same object adds none.
Bytes kept;

// $XDG_STATE_HOME/kob, or ~/.local/state/kob; empty when there is no home to go by.
std::string StateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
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
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

bool WriteAll(int fd, const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return io_seam::Fsync(fd) == 0;
}

// Writes the bytes to a new file unsaved-<stamp>.k10 in the folder, or unsaved-<stamp>-N.k10
// when that name is taken: an existing copy is never replaced. Returns the path, or an
// empty string with errno set.
std::string WriteNewCopy(const std::string& folder, const Bytes& bytes) {
  char stamp[kStampLength + 1];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  for (int n = 1; n < 1000; n++) {
    const std::string path =
        folder + "/" + kPrefix + stamp + (n == 1 ? "" : "-" + std::to_string(n)) + kExtension;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return "";
    bool ok = WriteAll(fd, bytes);
    int error = errno;
    if (close(fd) != 0 && ok) {
      ok = false;
      error = errno;
    }
    if (ok) return path;
    unlink(path.c_str());
    errno = error;
    return "";
  }
  errno = EEXIST;
  return "";
}

// Orders recovery copies as they were made: the stamp, then the number after it (none
// counts as 1). Empty for a name that is no recovery copy.
std::string CopyOrder(const std::string& name) {
  const size_t prefix = std::strlen(kPrefix), extension = std::strlen(kExtension);
  if (name.size() < prefix + kStampLength + extension || name.compare(0, prefix, kPrefix) != 0 ||
      name.compare(name.size() - extension, extension, kExtension) != 0)
    return "";
  const std::string stamp = name.substr(prefix, kStampLength);
  for (size_t i = 0; i < kStampLength; i++)
    if (i == 8 ? stamp[i] != '-' : (stamp[i] < '0' || stamp[i] > '9')) return "";
  std::string number = name.substr(prefix + kStampLength);
  number.resize(number.size() - extension);
  if (number.empty()) number = "-1";
  if (number.size() < 2 || number.size() > 7 || number[0] != '-' ||
      number.find_first_not_of("0123456789", 1) != std::string::npos)
    return "";
  return stamp + std::string(8 - number.size(), '0') + number.substr(1);
}

// Removes all but the newest copies; any other file in the folder is left alone.
void RemoveOldCopies(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::pair<std::string, std::string>> copies;  // order, name
  while (const dirent* entry = readdir(dir)) {
    const std::string order = CopyOrder(entry->d_name);
    if (!order.empty()) copies.emplace_back(order, entry->d_name);
  }
  closedir(dir);
  if (copies.size() <= kCopiesKept) return;
  std::sort(copies.begin(), copies.end());
  for (size_t i = 0; i + kCopiesKept < copies.size(); i++) unlink((folder + "/" + copies[i].second).c_str());
}

void ReportFailure(const std::string& folder, const char* reason) {
  std::fprintf(stderr, "kob: the unsaved object could not be kept in %s: %s\n",
               folder.empty() ? "the state folder" : folder.c_str(), reason);
  std::fflush(stderr);
}

}  // namespace

void NoteObjectStored() {
  stored = K10Bytes();
  kept.clear();
}

void KeepRecoveryCopy() {
  const Bytes bytes = K10Bytes();
  if (bytes == stored || bytes == kept) return;
  const std::string folder = StateFolder();
  if (bytes.empty()) {
    ReportFailure(folder, "its counts lie outside the K10 format");
    return;
  }
  if (folder.empty()) {
    ReportFailure(folder, "neither XDG_STATE_HOME nor HOME names a folder");
    return;
  }
  if (!MakeFolders(folder)) {
    ReportFailure(folder, std::strerror(errno));
    return;
  }
  const std::string path = WriteNewCopy(folder, bytes);
  if (path.empty()) {
    ReportFailure(folder, std::strerror(errno));
    return;
  }
  kept = bytes;
  RemoveOldCopies(folder);
  std::printf("The unsaved object was kept in %s\n", path.c_str());
  std::fflush(stdout);
}
