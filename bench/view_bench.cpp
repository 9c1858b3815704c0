// One editor frame of each view (key poll, rotation and projection, the view's pipeline and
// drawing, info panel, page flip) on the headless backend, which never presents or waits.
#include <benchmark/benchmark.h>

#include "bench/bench_objects.h"
#include "bench/bench_setup.h"
#include "core/editor.h"
#include "core/state.h"

namespace {

enum Object { kLimits, kCovering };

void Frame(benchmark::State& state, Object object, int view, bool spin) {
  BenchMachine machine;
  object == kLimits ? MakeLimitsObject() : MakeCoveringObject();
  ViewMode = view;
  XRotation = YRotation = ZRotation = spin;
  CalculationNeeded = 1;
  RunEditor();  // the frame that computes the normals; the rest only turn them
  int visible = 0;
  for (auto _ : state) {
    RunEditor();
    if (view == 2)
      for (int p = 0; p < NumOfPolygons; p++) visible += Polygon[p].visible;
  }
  if (view == 2) state.counters["visible"] = benchmark::Counter(visible, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK_CAPTURE(Frame, limits_dots, kLimits, 0, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, limits_wireframe, kLimits, 1, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, limits_polygons, kLimits, 2, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, covering_dots, kCovering, 0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, covering_wireframe, kCovering, 1, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, covering_polygons, kCovering, 2, false)->Unit(benchmark::kMicrosecond);
