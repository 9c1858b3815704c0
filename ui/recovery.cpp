#include "ui/recovery.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ui/autosave.h"
#include "ui/k10file.h"
#include "ui/recovery_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A replaced copy's name keeps this much of the file's name, ending on a whole character.
constexpr size_t kLongestNamePart = 160;

// The start-up object is the new object, one dot at the origin: it counts as stored.
Bytes stored = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// What the newest recovery copy holds, so that a second call for the same object adds none.
Bytes kept;

void ReportFailure(const std::string& folder, const char* reason) {
  std::fprintf(stderr, "kob: the unsaved object could not be kept in %s: %s\n",
               folder.empty() ? "the state folder" : folder.c_str(), reason);
  std::fflush(stderr);
}

// The name part of a replaced copy: the file's last name without its .k10 (in any case).
std::string NamePart(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".k10") == 0)
    name.resize(name.size() - 4);
  if (name.size() > kLongestNamePart) {
    size_t end = kLongestNamePart;
    while (end > 0 && (static_cast<uint8_t>(name[end]) & 0xC0) == 0x80)
      end--;  // not inside a UTF-8 character
    name.resize(end);
  }
  return name;
}

}  // namespace

void NoteObjectStored() {
  stored = K10Bytes();
  kept.clear();
  RemoveAutosave();
}

bool IsStoredObject(const Bytes& bytes) { return bytes == stored; }

bool ObjectChangedSinceStored() { return K10Bytes() != stored; }

bool KeepRecoveryCopy() {
  const Bytes bytes = K10Bytes();
  if (bytes == stored || bytes == kept) {
    RemoveAutosave();
    return true;
  }
  std::string folder, why;
  const bool usable = RecoveryFolder(folder, why);
  if (bytes.empty()) {
    ReportFailure(folder, "its counts lie outside the K10 format");
    return false;
  }
  if (!usable) {
    ReportFailure(folder, why.c_str());
    return false;
  }
  std::string path = NewestCopyHolding(folder, kUnsavedPrefix, bytes);
  if (path.empty()) path = WriteNewCopy(folder, kUnsavedPrefix, bytes);
  if (path.empty()) {
    ReportFailure(folder, std::strerror(errno));
    return false;
  }
  kept = bytes;
  RemoveAutosave();
  RemoveOldCopies(folder, kUnsavedPrefix);
  std::printf("The unsaved object was kept in %s\n", path.c_str());
  std::fflush(stdout);
  return true;
}

const char* KeepingProgramName = "kob";

void KeepReplacedCopy(const std::string& path, const Bytes* old, int error, const Bytes& content) {
  if (old && *old == content) return;
  std::string folder, why, copy;
  if (!old) why = std::strerror(error);
  else if (RecoveryFolder(folder, why)) {
    copy = WriteNewCopy(folder, kReplacedPrefix + NamePart(path) + "-", *old);
    if (copy.empty()) why = std::strerror(errno);
  }
  if (copy.empty()) {
    std::fprintf(stderr, "%s: the old %s could not be kept%s%s before saving over it: %s\n",
                 KeepingProgramName, path.c_str(), folder.empty() ? "" : " in ", folder.c_str(), why.c_str());
    std::fflush(stderr);
    return;
  }
  RemoveOldCopies(folder, kReplacedPrefix);
  std::printf("The old %s was kept in %s\n", path.c_str(), copy.c_str());
  std::fflush(stdout);
}
