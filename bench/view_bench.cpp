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
    if (view == kPolygonView)
      for (int p = 0; p < NumOfPolygons; p++) visible += Polygon[p].visible;
  }
  if (view == kPolygonView)
    state.counters["visible"] = benchmark::Counter(visible, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK_CAPTURE(Frame, limits_dots, BenchObject::kLimits, kDotView)->Apply(Repeated);
BENCHMARK_CAPTURE(Frame, limits_wireframe, BenchObject::kLimits, kWireframeView)->Apply(Repeated);
BENCHMARK_CAPTURE(Frame, limits_polygons, BenchObject::kLimits, kPolygonView)->Apply(Repeated);
BENCHMARK_CAPTURE(Frame, covering_dots, BenchObject::kCovering, kDotView)->Apply(Repeated);
BENCHMARK_CAPTURE(Frame, covering_wireframe, BenchObject::kCovering, kWireframeView)->Apply(Repeated);
BENCHMARK_CAPTURE(Frame, covering_polygons, BenchObject::kCovering, kPolygonView)->Apply(Repeated);
