// The object named on kob's command line, loaded once the intro is over.
#pragma once

// Set by main before the program starts; nullptr when no file was named.
extern const char* FileToOpenAtStart;
// False when the file is only a copy of an object kept nowhere else (the browser's link to an
// object): the loaded object then counts as unsaved and leaves a recovery copy.
extern bool FileToOpenAtStartIsStored;

// Loads FileToOpenAtStart as the File menu's load does and makes it the current file. A file
// that cannot be loaded leaves the new object and gives its sentence on standard error and,
// as the load dialog does, on the text screen, until a key is pressed.
void LoadFileToOpenAtStart();
