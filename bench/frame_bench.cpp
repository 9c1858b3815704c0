// The whole frame a user sees, polygon view, object spinning: one editor frame (as Frame/)
// and then its present by the real SDL window on SDL's dummy video driver: the comparison
// with the picture shown, the conversion through the colour table, and either the write
// into the window's surface at a whole scale (what kob does with the software renderer) or
// the texture update, clear and stretch of SDL's software renderer (what it did before).
// The window's surface is the dummy driver's: no X server takes part, so this is the
// client's own CPU. Event handling and the retrace wait are left out.
#include <benchmark/benchmark.h>

#include <string>

#include "app/editor.h"
#include "bench/bench_objects.h"
#include "bench/bench_setup.h"
#include "platform/sdl/sdl_backend.h"
#include "state/view.h"

namespace {

void WholeFrame(benchmark::State& state, BenchObject object, bool on_surface) {
  BenchMachine machine;
  SdlBackend window;
  std::string error;
  if (!window.Open(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (!window.UsesSoftwareRenderer()) {
    state.SkipWithError("SDL did not give the software renderer");
    return;
  }
  window.AllowSurfacePresent(on_surface);
  StartSpinning(object, kPolygonView);
  window.Present();
  for (auto _ : state) {
    RunEditor();
    window.Present();
  }
  window.Close();
}

}  // namespace

BENCHMARK_CAPTURE(WholeFrame, limits_surface, BenchObject::kLimits, true)->Apply(Repeated);
BENCHMARK_CAPTURE(WholeFrame, limits_renderer, BenchObject::kLimits, false)->Apply(Repeated);
BENCHMARK_CAPTURE(WholeFrame, covering_surface, BenchObject::kCovering, true)->Apply(Repeated);
BENCHMARK_CAPTURE(WholeFrame, covering_renderer, BenchObject::kCovering, false)->Apply(Repeated);
