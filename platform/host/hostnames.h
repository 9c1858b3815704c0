// File names as the user types them (code page 437, as the text screen shows them) and as
// the host's file system holds them (UTF-8).
#pragma once
#include <string>
#include <string_view>

// The host name that a typed name stands for: converted to UTF-8 and, where no file has
// exactly that name, the one file of its folder whose name differs from it only in case,
// as on DOS. ambiguous (when given) is set when two or more files of the folder match.
// A '?' typed where the listing shows one (for a character the text screen cannot show)
// matches that character, so every name the listing shows can be typed back.
std::string HostFileName(const char* typed, bool* ambiguous = nullptr);

// A host name as the text screen shows it, in code page 437: '?' for each character the
// code page lacks, each byte that is not UTF-8 and each control character, so that no name
// can move the cursor or hide another.
std::string ShownFileName(std::string_view host);
