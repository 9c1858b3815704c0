// The machine as the editor's first frame finds it, on the headless backend.
#pragma once
#include "platform/headless/headless.h"

class BenchMachine {
 public:
  BenchMachine();
  ~BenchMachine();
  BenchMachine(const BenchMachine&) = delete;
  BenchMachine& operator=(const BenchMachine&) = delete;

 private:
  HeadlessBackend backend_;
};
