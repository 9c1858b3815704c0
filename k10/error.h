// A failure of a k10 command: one sentence for standard error, and the exit status.
#pragma once
#include <stdexcept>
#include <string>

// The status of a command line that cannot be used: an option outside its range or choices.
constexpr int kBadCommandLine = 2;

struct K10Error : std::runtime_error {
  explicit K10Error(const std::string& sentence, int status = 1)
      : std::runtime_error(sentence), status(status) {}
  int status;
};
