// The file menu with its save and load dialogs.
#pragma once

struct LoadedObject;

void FileMenu();
void SaveObject();
void LoadObject();
// Ctrl+S: saves to the current file at once and reports as the save dialog does; without a
// current file, the save dialog.
void SaveToCurrentFile();
// What the load dialog says of a file that did not load.
void ReportFailedLoad(const LoadedObject& loaded);
