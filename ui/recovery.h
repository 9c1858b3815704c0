// Recovery copies: an object that changed since it was last loaded or saved is written to
// the user's state folder before it is dropped, so closing or quitting never loses work;
// and a file a save replaces is kept there first, so no save loses a version.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The object in memory now matches a file (or is the new object): nothing to recover.
void NoteObjectStored();
// True when these bytes are what the object was last loaded or saved as.
bool IsStoredObject(const std::vector<uint8_t>& bytes);

// The object differs from what NoteObjectStored last saw: a recovery copy is due.
bool ObjectChangedSinceStored();
// Writes a recovery copy when the object changed since NoteObjectStored; reports a failure
// on standard error and always returns, so a quit is never stopped. False only when a
// changed object could not be kept anywhere.
bool KeepRecoveryCopy();
// The program that names itself in KeepReplacedCopy's line on a copy it could not keep: kob,
// or k10, whose outputs keep their old bytes the same way.
extern const char* KeepingProgramName;
// Keeps the old bytes of a file a save is about to replace as replaced-NAME-<stamp>.k10,
// unless they equal the new content; one line on standard output says where, and a failure
// one line on standard error. A SaveFile keeper.
void KeepReplacedCopy(const std::string& path, const std::vector<uint8_t>* old, int error,
                      const std::vector<uint8_t>& content);
