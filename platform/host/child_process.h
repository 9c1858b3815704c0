// Runs a helper program as a child process with limits on its CPU time and memory, so that a
// hostile or huge input can neither crash nor freeze the program that asked for it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ChildLimits {
  unsigned cpu_seconds = 60;
  uint64_t memory_bytes = uint64_t{2} << 30;
};

struct ChildResult {
  bool ran = false;      // false when no child could be started
  int exit_status = -1;  // when it exited by itself
  int signal = 0;        // when a signal ended it (SIGXCPU or SIGKILL for the CPU limit)
  std::string output;    // what it wrote on standard output and error, at most 64 KiB
};

// Runs the program at argv[0] (a path; never a shell, so each argument reaches it whole)
// with standard input from /dev/null. Between polls of the child it calls wait_a_moment,
// which keeps the caller's window live; when that throws, the child is killed and reaped
// and the exception goes on.
ChildResult RunChild(const std::vector<std::string>& argv, const ChildLimits& limits,
                     const std::function<void()>& wait_a_moment);

// The helper program name beside the running executable, else the first on PATH; empty
// when there is none.
std::string CompanionProgram(const std::string& name);
