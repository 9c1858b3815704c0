// What undo costs at the data model's limits: 300 dots and 400 polygons of 25 vertices.
// The time is one step (the copy before a command, the comparison after it, the step kept);
// the counter history_bytes is the memory the history holds with all 100 steps kept.
#include <benchmark/benchmark.h>

#include "bench/bench_setup.h"
#include "edit/history.h"
#include "state/state.h"

namespace {

void MakeFullObject() {
  NumOfDots = kMaxDots;
  for (int i = 0; i < kMaxDots; i++) {
    DotObject[i].ox = i << 16;
    DotObject[i].oy = -i << 16;
    DotObject[i].oz = (i % 17) << 16;
    DotObject[i].color = i == 0 ? 4 : 11;
  }
  NumOfPolygons = kMaxPolygons;
  for (int p = 0; p < kMaxPolygons; p++) {
    Polygon[p].NumOfVertices = kMaxVertices;
    for (int v = 0; v < kMaxVertices; v++) Polygon[p].vertex[v] = (p + v) % kMaxDots;
    Polygon[p].color = 1 + p % 15;
    Polygon[p].Highlighted = p == 0;
  }
  CurrentDot = CurrentPolygon = 0;
}

void OneStep(int n) {
  BeginChange(0);
  DotObject[n % kMaxDots].ox += 1 << 16;
  EndChange();
}

void HistoryStepAtTheLimits(benchmark::State& state) {
  BenchMachine machine;
  MakeFullObject();
  ClearHistory();
  int n = 0;
  for (; n < kMaxUndoSteps; n++) OneStep(n);  // full from the start: each step drops the oldest
  for (auto _ : state) OneStep(n++);
  state.counters["steps"] = UndoSteps();
  state.counters["history_bytes"] = benchmark::Counter(
      static_cast<double>(HistoryBytes()), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
  ClearHistory();
}

}  // namespace

BENCHMARK(HistoryStepAtTheLimits)->Unit(benchmark::kMicrosecond);
