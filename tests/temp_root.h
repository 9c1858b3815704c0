// The folder the tests make their scratch files and folders in: $TMPDIR where it is set, as
// mkstemp(3) and the shell's mktemp have it, else /tmp.
#pragma once
#include <cstdlib>
#include <string>

inline std::string TempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// <TempRoot()>/<prefix>-XXXXXX, ready for mkdtemp or mkstemp.
inline std::string TempPattern(const char* prefix) { return TempRoot() + "/" + prefix + "-XXXXXX"; }
