// The machine as the editor's first frame finds it, on the headless backend, and how every
// benchmark is repeated.
#pragma once
#include <benchmark/benchmark.h>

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

// Repeats a benchmark and reports the min, median and max of the repetitions, since one
// run on a shared machine says little.
void Repeated(benchmark::internal::Benchmark* b);
