// The file the editor works on: the one named at start, or the last one loaded or saved
// through the dialogs. Ctrl+S saves to it and the window's title names it. A new object,
// and an object imported from another format, has none.
#pragma once
#include <string>

// The file's host path, absolute, so that a later change of folder does not move it;
// empty when there is none.
const std::string& CurrentFile();
// Makes the host path (relative to the current folder or absolute) the current file.
void SetCurrentFile(const std::string& host_path);
void ForgetCurrentFile();

// "KOB - ship.k10", with " *" after it when the object changed since it was stored, or
// "KOB" without a current file; in UTF-8, any byte that is not UTF-8 and any control
// character shown as '?'.
std::string WindowTitle();
