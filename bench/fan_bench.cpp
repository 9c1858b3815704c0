// x_fan on the polygons the polygon view really fills: every visible polygon of each frame
// over a second of the object spinning, recorded in drawing order, then filled again as the
// view fills them, each frame's polygons held by the kit and written when the frame's page is
// read. Time per iteration covers all the recorded frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/editor.h"
#include "bench/bench_objects.h"
#include "bench/bench_setup.h"
#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"
#include "state/state.h"

namespace {

constexpr int kFrames = 60;

struct Fan {
  std::vector<int> xs, ys;
  int color;
  bool ends_frame;  // the last polygon of its frame
};

std::vector<Fan> RecordFans(BenchObject object) {
  StartSpinning(object, kPolygonView);
  std::vector<Fan> fans;
  for (int frame = 0; frame < kFrames; frame++) {
    RunEditor();
    for (int k = 0; k < NumOfPolygons; k++) {
      const PolygonTYPE& p = Polygon[PolygonOrderList[k]];
      if (p.visible != 1 || p.NumOfVertices < 3) continue;
      Fan fan{{}, {}, p.shadedcolor & 0xFF, false};
      for (int v = 0; v < p.NumOfVertices; v++) {
        fan.xs.push_back(DotObject[p.vertex[v]].sx);
        fan.ys.push_back(DotObject[p.vertex[v]].sy);
      }
      fans.push_back(fan);
    }
    if (!fans.empty()) fans.back().ends_frame = true;
  }
  return fans;
}

// The pixels the fans write, each counted on its own, overlaps included.
long PixelsOf(const std::vector<Fan>& fans) {
  long pixels = 0;
  for (const Fan& f : fans)
    pixels += PixelsDrawn([&](int color) {
      x_fan(f.xs.data(), f.ys.data(), static_cast<int>(f.xs.size()), color, HiddenPageOffs);
    });
  return pixels;
}

void FanMix(benchmark::State& state, BenchObject object) {
  BenchMachine machine;
  const std::vector<Fan> fans = RecordFans(object);
  const long pixels = PixelsOf(fans);
  for (auto _ : state) {
    for (const Fan& f : fans) {
      x_fan(f.xs.data(), f.ys.data(), static_cast<int>(f.xs.size()), f.color, HiddenPageOffs);
      if (f.ends_frame) PageMemory(HiddenPageOffs);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixels);  // items: the polygons' own pixels
  state.counters["written"] = static_cast<double>(pixels);
  state.counters["fans_per_frame"] = static_cast<double>(fans.size()) / kFrames;
  state.counters["frames"] = kFrames;
}

}  // namespace

BENCHMARK_CAPTURE(FanMix, limits, BenchObject::kLimits)->Apply(Repeated);
BENCHMARK_CAPTURE(FanMix, covering, BenchObject::kCovering)->Apply(Repeated);
