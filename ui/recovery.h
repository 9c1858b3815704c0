// Recovery copies: an object that changed since it was last loaded or saved is written to
// the user's state folder before it is dropped, so closing or quitting never loses work.
#pragma once

// The object in memory now matches a file (or is the new object): nothing to recover.
void NoteObjectStored();
// The object differs from what NoteObjectStored last saw: a recovery copy is due.
bool ObjectChangedSinceStored();
// Writes a recovery copy when the object changed since NoteObjectStored; reports a failure
// on standard error and always returns, so a quit is never stopped.
void KeepRecoveryCopy();
