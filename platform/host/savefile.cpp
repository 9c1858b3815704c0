#include "platform/host/savefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

#include "platform/host/io_seam.h"
#include "platform/host/run_id.h"

namespace {

const char* const kTempMark = ".kobsave-";

// INT, TERM and HUP wait until the save is done, so that one never stops half-way and
// leaves its temporary file behind, whatever handlers the program has installed.
class QuitSignalsHeld {
 public:
  QuitSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &old_);
  }
  ~QuitSignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  QuitSignalsHeld(const QuitSignalsHeld&) = delete;
  QuitSignalsHeld& operator=(const QuitSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

struct Place {
  std::string dir;   // the folder, with its trailing slash, or "./"
  std::string base;  // the last part of the name
};

Place PlaceOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"./", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The run in a temporary file's name, or "" when the name is not one.
std::string TempOwner(const std::string& name, const std::string& base) {
  const std::string prefix = "." + base + kTempMark;
  if (name.compare(0, prefix.size(), prefix) != 0) return "";
  const size_t dash = name.rfind('-');
  if (dash == std::string::npos || dash < prefix.size()) return "";
  const std::string run = name.substr(prefix.size(), dash - prefix.size());
  const std::string attempt = name.substr(dash + 1);
  if (!IsRunId(run) || attempt.empty() || attempt.find_first_not_of("0123456789") != std::string::npos)
    return "";
  return run;
}

// Temporary files of saves whose process was killed: no save of this process is under way
// while it cleans, so only files of processes still running are left alone.
void RemoveStaleTemps(const Place& place) {
  DIR* dir = opendir(place.dir.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string run = TempOwner(entry->d_name, place.base);
    if (run.empty()) continue;
    const bool running = run != OwnRunId() && RunIsGoing(run);
    if (!running) unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

int CreateTempBeside(const Place& place, std::string& temp) {
  for (int attempt = 0; attempt < 100; attempt++) {
    temp = place.dir + "." + place.base + kTempMark + OwnRunId() + "-" + std::to_string(attempt);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// 0, or the errno of the write that failed. A descriptor opened without blocking may take
// part of the content and then none (a full pipe): that is a failure, never a wait.
int WriteAll(int fd, const std::vector<uint8_t>& content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Writes, flushes to the disk for regular files, and closes; 0 or the first errno.
int WriteSyncClose(int fd, const std::vector<uint8_t>& content, bool sync) {
  int error = WriteAll(fd, content);
  if (error == 0 && sync && io_seam::Fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

void SyncFolder(const Place& place) {
  const int fd = open(place.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  io_seam::Fsync(fd);
  close(fd);
}

SaveResult Failed(SaveOutcome outcome, int error) { return {outcome, error}; }

// As fopen(path, "wb") would, but never blocking: FIFOs, devices, new files through links.
SaveResult WriteThrough(const std::string& path, const std::vector<uint8_t>& content) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return Failed(SaveOutcome::CannotOpen, errno);
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const int error = WriteSyncClose(fd, content, regular);
  return error == 0 ? SaveResult{SaveOutcome::Saved, 0} : Failed(SaveOutcome::FailedInPlace, error);
}

// Claims size bytes for fd without changing its length; 0 or the error. A file system that
// cannot reserve room (and a browser's folder in memory, which has no fallocate) is let be.
int ReserveRoom(int fd, off_t size) {
#ifdef __EMSCRIPTEN__
  (void)fd;
  (void)size;
  return 0;
#else
  if (size > 0 && io_seam::Fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP)
    return errno;
  return 0;
#endif
}

// The file's own descriptor, opened for writing without truncating it: written over and
// cut to length, with its inode, links, owner and mode untouched. The room is claimed
// before the first byte changes, so a full disk or a file-size limit costs nothing.
SaveResult WriteInPlace(int fd, const std::vector<uint8_t>& content) {
  const off_t size = static_cast<off_t>(content.size());
  rlimit limit;
  int error = 0;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(size) > limit.rlim_cur)
    error = EFBIG;
  else error = ReserveRoom(fd, size);
  if (error != 0) {
    close(fd);
    return Failed(SaveOutcome::FailedKept, error);
  }
  error = WriteAll(fd, content);
  if (error == 0 && ftruncate(fd, size) != 0) error = errno;
  if (error == 0 && io_seam::Fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error == 0 ? SaveResult{SaveOutcome::Saved, 0} : Failed(SaveOutcome::FailedInPlace, error);
}

// Gives the new file the old one's owner, group and mode; false when the process may not.
// The mode goes first, while the process owns the file, and again after the owner, as
// changing the owner clears set-id bits.
bool TakeOwnerAndMode(int fd, const struct stat& old) {
  const mode_t mode = old.st_mode & 07777;
  fchmod(fd, mode);
  struct stat now;
  if (fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0)
    return false;
  if (fstat(fd, &now) == 0 && (now.st_mode & 07777) != mode) fchmod(fd, mode);
  return fstat(fd, &now) == 0 && (now.st_mode & 07777) == mode;
}

enum class Rename { Done, Failed, NotHere };

// The new content in a temporary file beside path, then renamed over it. NotHere when this
// would change more than the content: the folder takes no new file, or the old file's owner
// and group could not be given to the new one.
Rename ReplaceByRename(const std::string& path, const struct stat* old, const std::vector<uint8_t>& content,
                       int& error) {
  const Place place = PlaceOf(path);
  RemoveStaleTemps(place);
  std::string temp;
  const int fd = CreateTempBeside(place, temp);
  if (fd < 0) {
    error = errno;
    return error == ENOSPC || error == EDQUOT || error == EMFILE || error == ENFILE ? Rename::Failed
                                                                                    : Rename::NotHere;
  }
  if (old && !TakeOwnerAndMode(fd, *old)) {
    close(fd);
    unlink(temp.c_str());
    return Rename::NotHere;
  }
  error = WriteSyncClose(fd, content, true);
  if (error == 0 && rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp.c_str());
    return Rename::Failed;
  }
  SyncFolder(place);
  return Rename::Done;
}

// A file larger than this is no object file: its bytes are not read for keeping.
constexpr off_t kLargestKept = 16 << 20;

// Reads the file that old describes, checking that the name still leads to it.
int ReadOldContent(const std::string& path, const struct stat& old, std::vector<uint8_t>& bytes) {
  if (old.st_size > kLargestKept) return EFBIG;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0) error = errno;
  else if (st.st_dev != old.st_dev || st.st_ino != old.st_ino) error = ESTALE;
  bytes.clear();
  uint8_t buffer[16384];
  while (error == 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (static_cast<off_t>(bytes.size()) > kLargestKept) error = EFBIG;
  }
  close(fd);
  return error;
}

void KeepOldContent(const std::string& path, const struct stat& old, const OldContentKeeper& keep_old) {
  if (!keep_old) return;
  std::vector<uint8_t> bytes;
  const int error = ReadOldContent(path, old, bytes);
  keep_old(path, error == 0 ? &bytes : nullptr, error);
}

SaveResult ReplaceRegularFile(const std::string& path, const std::vector<uint8_t>& content,
                              const OldContentKeeper& keep_old) {
  // Opening it for writing first says whether "wb" could write it at all.
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Failed(SaveOutcome::CannotOpen, errno);
  struct stat old;
  if (fstat(fd, &old) != 0 || !S_ISREG(old.st_mode)) {
    close(fd);
    return WriteThrough(path, content);
  }
  // Before either way of writing: a kill in the middle of an in-place write then leaves
  // the old version whole in the keeper's copy.
  KeepOldContent(path, old, keep_old);
  if (old.st_nlink == 1) {
    int error = 0;
    switch (ReplaceByRename(path, &old, content, error)) {
      case Rename::Done: close(fd); return {SaveOutcome::Saved, 0};
      case Rename::Failed: close(fd); return Failed(SaveOutcome::FailedKept, error);
      case Rename::NotHere: break;
    }
  }
  return WriteInPlace(fd, content);
}

// The folder part of a name, for a link's relative target and for its folder's rule.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The kernel's protected-symlinks rule: in a sticky folder that others may write, a link is
// followed only when it belongs to the one following it or to the folder's owner.
bool MayFollowLink(const std::string& link, const struct stat& link_st) {
  struct stat folder;
  if (stat(FolderOf(link).c_str(), &folder) != 0) return false;
  if (!(folder.st_mode & S_ISVTX) || !(folder.st_mode & S_IWOTH)) return true;
  return link_st.st_uid == geteuid() || link_st.st_uid == folder.st_uid;
}

enum class Follow { Done, Refused, Failed };

// Follows the chain of links from name, one link at a time, to the name that is no link
// (which may not exist); each link must pass the rule above.
Follow FollowLinks(const std::string& name, std::string& path, int& error) {
  path = name;
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return Follow::Done;
    if (!MayFollowLink(path, st)) return Follow::Refused;
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) {
      error = errno;
      return Follow::Failed;
    }
    if (n == 0) {
      error = ENOENT;
      return Follow::Failed;
    }
    target[n] = '\0';
    path = target[0] == '/' ? std::string(target) : FolderOf(path) + "/" + target;
  }
  error = ELOOP;
  return Follow::Failed;
}

}  // namespace

SaveResult SaveFile(const std::string& name, const std::vector<uint8_t>& content,
                    const OldContentKeeper& keep_old) {
  if (name.empty()) return Failed(SaveOutcome::CannotOpen, ENOENT);
  QuitSignalsHeld held;
  // Save through a link, as writing to the name would: replace the file it names.
  std::string path;
  int error = 0;
  switch (FollowLinks(name, path, error)) {
    case Follow::Done: break;
    case Follow::Refused: return Failed(SaveOutcome::LinkRefused, EACCES);
    case Follow::Failed: return Failed(SaveOutcome::CannotOpen, error);
  }
  struct stat st;
  if (path != name && lstat(path.c_str(), &st) != 0 && errno == ENOENT)
    return WriteThrough(name, content);  // a link to nothing yet: "wb" makes its target
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return Failed(SaveOutcome::CannotOpen, errno);
    switch (ReplaceByRename(path, nullptr, content, error)) {
      case Rename::Done: return {SaveOutcome::Saved, 0};
      case Rename::Failed: return Failed(SaveOutcome::FailedKept, error);
      case Rename::NotHere: return WriteThrough(path, content);  // fails as "wb" fails, or takes a long name
    }
  }
  if (S_ISDIR(st.st_mode)) return Failed(SaveOutcome::CannotOpen, EISDIR);
  if (!S_ISREG(st.st_mode)) return WriteThrough(path, content);
  return ReplaceRegularFile(path, content, keep_old);
}

bool IsSaveTemporaryName(const std::string& name) {
  const size_t mark = name.rfind(kTempMark);
  if (name.empty() || name[0] != '.' || mark == std::string::npos || mark < 1) return false;
  return !TempOwner(name, name.substr(1, mark - 1)).empty();
}
