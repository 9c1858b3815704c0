// kob's command line: an optional object file, --help and --version.
#pragma once
#include <string>

struct KobCommandLine {
  std::string file;      // empty when none was named
  int exit_status = -1;  // >= 0: the program ends at once with this status (help, version, error)
};

KobCommandLine ParseKobCommandLine(int argc, char** argv);
