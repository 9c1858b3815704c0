// The editor's work in one frame of each view (key poll, rotation and projection, the view's
// pipeline and drawing, info panel, page flip) with the object spinning, on the headless
// backend, which never presents or waits.
#include <benchmark/benchmark.h>

#include "app/editor.h"
#include "bench/bench_objects.h"
#include "bench/bench_setup.h"
#include "state/state.h"

namespace {

void Frame(benchmark::State& state, BenchObject object, int view) {
  BenchMachine machine;
  StartSpinning(object, view);
  int visible = 0;
  for (auto _ : state) {
    RunEditor();
    if (view == 2)
      for (int p = 0; p < NumOfPolygons; p++) visible += Polygon[p].visible;
  }
  if (view == 2) state.counters["visible"] = benchmark::Counter(visible, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK_CAPTURE(Frame, limits_dots, BenchObject::kLimits, 0)->Apply(Repeated);
BENCHMARK_CAPTURE(Frame, limits_wireframe, BenchObject::kLimits, 1)->Apply(Repeated);
BENCHMARK_CAPTURE(Frame, limits_polygons, BenchObject::kLimits, 2)->Apply(Repeated);
BENCHMARK_CAPTURE(Frame, covering_dots, BenchObject::kCovering, 0)->Apply(Repeated);
BENCHMARK_CAPTURE(Frame, covering_wireframe, BenchObject::kCovering, 1)->Apply(Repeated);
BENCHMARK_CAPTURE(Frame, covering_polygons, BenchObject::kCovering, 2)->Apply(Repeated);
