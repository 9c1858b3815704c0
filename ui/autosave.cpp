#include "ui/autosave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/run_id.h"
#include "ui/k10file.h"
#include "ui/recovery.h"
#include "ui/recovery_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kInterval = 2 * 60 * 1000;  // milliseconds
constexpr std::string_view kAutosavePrefix = "autosave-", kAutosaveSuffix = ".k10";
constexpr const char* kPartSuffix = ".part";  // an autosave being written

bool started = false;
uint64_t last_ms = 0;
std::string written_path;  // the autosave this process wrote, while it stands
Bytes written;             // what it holds
bool failure_told = false;

std::string AutosaveName(const std::string& run) {
  return std::string(kAutosavePrefix) + run + std::string(kAutosaveSuffix);
}

// The run in an autosave's name, or "" when the name is not one.
std::string AutosaveOwner(std::string_view name) {
  if (!name.starts_with(kAutosavePrefix) || !name.ends_with(kAutosaveSuffix)) return "";
  const std::string_view run =
      name.substr(kAutosavePrefix.size(), name.size() - kAutosavePrefix.size() - kAutosaveSuffix.size());
  return IsRunId(run) ? std::string(run) : "";
}

// The whole file written beside the autosave, then renamed over it: a kill in the middle
// leaves the previous autosave whole. Empty on success, else why not.
std::string WriteAutosave(const std::string& path, const Bytes& bytes) {
  const std::string part = path + kPartSuffix;
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::strerror(errno);
  bool ok = WriteAllAndSync(fd, bytes);
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(part.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (ok) return "";
  unlink(part.c_str());
  return std::strerror(error);
}

void TellFailure(const std::string& folder, const std::string& why) {
  if (failure_told) return;
  failure_told = true;
  std::fprintf(stderr, "kob: the object could not be autosaved in %s: %s\n",
               folder.empty() ? "the state folder" : folder.c_str(), why.c_str());
  std::fflush(stderr);
}

}  // namespace

void AutosaveIfDue(uint64_t now_ms) {
  if (!started || now_ms < last_ms) {  // a clock that went back is a new start
    started = true;
    last_ms = now_ms;
  }
  if (now_ms - last_ms < kInterval) return;
  last_ms = now_ms;
  const Bytes bytes = K10Bytes();
  if (IsStoredObject(bytes)) RemoveAutosave();  // changed back to what a file holds
  if (bytes.empty() || IsStoredObject(bytes) || bytes == written) return;
  std::string folder, why;
  if (!RecoveryFolder(folder, why)) {
    TellFailure(folder, why);
    return;
  }
  // The folder may have been missing or unusable at the start, or made again since.
  HoldRunLock(folder);
  const std::string path = folder + "/" + AutosaveName(OwnRunId());
  why = WriteAutosave(path, bytes);
  if (!why.empty()) {
    TellFailure(folder, why);
    return;
  }
  written_path = path;
  written = bytes;
  failure_told = false;
}

void RemoveAutosave() {
  if (!written_path.empty()) unlink(written_path.c_str());
  written_path.clear();
  written.clear();
}

void RecoverAbandonedAutosaves() {
  std::string folder, why;
  if (!RecoveryFolder(folder, why)) return;  // the first copy that needs it says why
  HoldRunLock(folder);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  if (!dir) {
    if (fd >= 0) close(fd);
    return;
  }
  bool made = false;
  while (const dirent* entry = readdir(dir)) {
    const std::string run = AutosaveOwner(entry->d_name);
    if (run.empty() || RunIsGoing(run)) continue;
    // Editors started together each find the autosave; the one that claims its run keeps it.
    const int claim = ClaimEndedRun(folder, run);
    if (claim == -1) continue;
    Bytes bytes;
    if (!ReadCopy(fd, entry->d_name, bytes)) {  // gone: another editor kept it
      ReleaseEndedRun(folder, run, claim);
      continue;
    }
    const std::string copy = WriteNewCopy(folder, kUnsavedPrefix, bytes);
    if (copy.empty()) {
      std::fprintf(stderr, "kob: the autosave %s/%s could not be made a recovery copy: %s\n", folder.c_str(),
                   entry->d_name, std::strerror(errno));
      ReleaseEndedRun(folder, run, claim);
      continue;
    }
    unlinkat(fd, entry->d_name, 0);
    unlinkat(fd, (entry->d_name + std::string(kPartSuffix)).c_str(), 0);
    ReleaseEndedRun(folder, run, claim);
    made = true;
    std::printf("The autosave of an editor that ended (process %ld) was kept in %s\n", RunProcessId(run),
                copy.c_str());
  }
  closedir(dir);
  RemoveEndedRunLocks();
  if (made) RemoveOldCopies(folder, kUnsavedPrefix);
  std::fflush(stdout);
  std::fflush(stderr);
}

void EndRun() { ReleaseRunLock(); }
