#include "bench/bench_setup.h"

#include <algorithm>
#include <vector>

#include "fuzz/editor_case.h"

namespace {

constexpr int kRepetitions = 7;

double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

}  // namespace

BenchMachine::BenchMachine() {
  InstallBackend(&backend_);
  editorcase::StartWithoutIntro();
}

BenchMachine::~BenchMachine() { InstallBackend(nullptr); }

void Repeated(benchmark::internal::Benchmark* b) {
  b->Repetitions(kRepetitions)
      ->MinTime(0.2)
      ->ComputeStatistics("min", Min)
      ->ComputeStatistics("max", Max)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMicrosecond);
}
