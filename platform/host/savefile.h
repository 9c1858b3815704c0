// Saving a file on the host so that a failure never costs the file that was there, and a
// save replaces only what the user named. The whole content is written to a new file beside
// the old one (".NAME.kobsave-RUN-N") and renamed over it; where that would change more than
// the file's content, the file is written in place as "wb" would: when the folder takes no
// new file, when the file has other hard links, or when its owner and group could not be
// kept. Symbolic links are followed as the kernel's protected-symlinks rule would: in a
// sticky folder that others may write, only a link of the user's or of the folder's owner.
// Before an existing regular file is replaced, its bytes go to the caller's keeper, so that
// a copy of them can be made before anything is written. A FIFO or a device is written as "wb" would, without
// ever blocking. Signals that ask the program to end are held back until the save is done.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class SaveOutcome {
  Saved,
  CannotOpen,     // the name cannot be written at all, as fopen(name, "wb") would fail
  FailedKept,     // writing failed; the old file, if any, is as it was
  FailedInPlace,  // writing in place failed; the file may hold part of the content
  LinkRefused,    // a link in a shared sticky folder that the rule above does not follow
};

struct SaveResult {
  SaveOutcome outcome;
  int error;  // the errno of the failure, 0 when saved
};

// Given the file about to be replaced and its bytes, or null and the errno when they could
// not be read. Not called for a file that does not exist yet, a FIFO or a device.
using OldContentKeeper =
    std::function<void(const std::string& path, const std::vector<uint8_t>* old, int error)>;

SaveResult SaveFile(const std::string& path, const std::vector<uint8_t>& content,
                    const OldContentKeeper& keep_old = nullptr);

// True for the name of a save's temporary file (".NAME.kobsave-RUN-N"), which listings hide.
bool IsSaveTemporaryName(const std::string& name);
