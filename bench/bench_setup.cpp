/*
 * Brings the editor to its start state on a headless backend, counts the pixels a drawing call
 * leaves on the hidden page, and sets how benchmarks repeat and report. BenchMachine owns the
 * backend for as long as it is installed.
 */
#include "bench/bench_setup.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/editor_case.h"
#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"

namespace {

constexpr int kRepetitions = 7;

// For an empty vector min_element returns end, which must not be dereferenced.
double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

}  // namespace

BenchMachine::BenchMachine() {
  InstallBackend(&backend_);
  editorcase::StartWithoutIntro();
}

// Uninstalls the backend before the member it points to is destroyed.
BenchMachine::~BenchMachine() { InstallBackend(nullptr); }

// A pixel that draw writes twice counts once, and the page's earlier contents are lost.
long PixelsDrawn(const std::function<void(int color)>& draw) {
  std::memset(PageMemory(HiddenPageOffs), 0, kPageSize);
  draw(255);
  const uint8_t* page = PageMemory(HiddenPageOffs);  // shapes the kit held are written now
  long pixels = 0;
  for (int i = 0; i < kPageSize; i++) pixels += page[i] == 255;
  return pixels;
}

namespace {

void WithStatistics(benchmark::internal::Benchmark* b) {
  b->Repetitions(kRepetitions)
      ->ComputeStatistics("min", Min)
      ->ComputeStatistics("max", Max)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

void Repeated(benchmark::internal::Benchmark* b) {
  WithStatistics(b);
  b->MinTime(0.2);
}

void RepeatedIterations(benchmark::internal::Benchmark* b, int iterations) {
  WithStatistics(b);
  b->Iterations(iterations);
}
