// A failure of a k10 command: one sentence for standard error, and the exit status.
#pragma once
#include <stdexcept>
#include <string>

struct K10Error : std::runtime_error {
  explicit K10Error(const std::string& sentence, int status = 1)
      : std::runtime_error(sentence), status(status) {}
  int status;
};
