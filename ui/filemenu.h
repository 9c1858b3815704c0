// The file menu with its save and load dialogs.
#pragma once

struct LoadedObject;

// The save and load dialogs take a name of at most 79 characters and the terminating zero.
constexpr int kFilenameSize = 80;

void FileMenu();
void SaveObject();
void LoadObject();
// Ctrl+S: saves to the current file at once and reports as the save dialog does; without a
// current file, the save dialog.
void SaveToCurrentFile();
// What the load dialog says of a file that did not load.
void ReportFailedLoad(const LoadedObject& loaded);
