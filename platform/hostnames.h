// File names as the user types them (code page 437, as the text screen shows them) and as
// the host's file system holds them (UTF-8).
#pragma once
#include <string>

// The host name that a typed name stands for: converted to UTF-8 and, where no file has
// exactly that name, the one file of its folder whose name differs from it only in case,
// as on DOS. ambiguous (when given) is set when two or more files of the folder match.
std::string HostFileName(const char* typed, bool* ambiguous = nullptr);
