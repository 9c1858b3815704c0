// The folder that recovery copies, copies of replaced files and the autosave go to, and the
// copies in it: each written once under a name of its own, the oldest removed by kind.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The folder ($XDG_STATE_HOME/kob, or ~/.local/state/kob) in folder, made when missing.
// False, with a sentence on why in why, when it cannot be used: a folder that is not the
// user's own, or that group or others may write, is never used.
bool RecoveryFolder(std::string& folder, std::string& why);

// Writes bytes to a new file PREFIX<stamp>.k10 (PREFIX<stamp>-N.k10 when that is taken)
// readable by the user alone; an existing file is never replaced. Returns the path, or an
// empty string with errno set.
std::string WriteNewCopy(const std::string& folder, const std::string& prefix,
                         const std::vector<uint8_t>& bytes);

// Writes all the bytes to fd and flushes them to the disk; false with errno set.
bool WriteAllAndSync(int fd, const std::vector<uint8_t>& bytes);

// The two kinds of copy; the newest 20 of each are kept, and no copy younger than 7 days
// is removed to make room.
constexpr const char* kUnsavedPrefix = "unsaved-";
constexpr const char* kReplacedPrefix = "replaced-";
void RemoveOldCopies(const std::string& folder, const char* prefix);
// The newest copy of the kind in folder when it holds exactly bytes, else "": the same object
// kept again (a link's object opened and left unchanged, time after time) adds no copy.
std::string NewestCopyHolding(const std::string& folder, const char* prefix,
                              const std::vector<uint8_t>& bytes);
// Reads the folder's file name whole (never through a link); false when it cannot be read,
// is not a regular file or is too large to be an object file.
bool ReadCopy(int folder_fd, const char* name, std::vector<uint8_t>& bytes);

// True for PREFIX<stamp>.k10 or PREFIX<stamp>-N.k10; for the replaced kind the prefix is
// followed by the file's name and a dash.
bool IsCopyName(const std::string& name, const char* prefix);
