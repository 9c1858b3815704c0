// The machine as the editor's first frame finds it, on the headless backend, and how every
// benchmark is repeated.
#pragma once
#include <benchmark/benchmark.h>

#include <functional>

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

// The pixels draw writes on the hidden page, each shape counted on its own: it is given
// colour 255 on a black page.
long PixelsDrawn(const std::function<void(int color)>& draw);

// Repeats a benchmark and reports the min, median and max of the repetitions, since one
// run on a shared machine says little.
void Repeated(benchmark::internal::Benchmark* b);
// The same, each repetition of the given iterations: for a benchmark that waits between them.
void RepeatedIterations(benchmark::internal::Benchmark* b, int iterations);
