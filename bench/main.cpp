// Runs every benchmark, then prints the figures that have targets beside them.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>

namespace {

struct Figure {
  double seconds = 0;          // real time per iteration
  double items_per_second = 0;
  double bytes_per_second = 0;
  bool ok = false;
};

// The console output as usual, and each run kept by name for the summary.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      Figure& f = figures[run.benchmark_name()];
      f.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      auto rate = [&](const char* name) {
        auto it = run.counters.find(name);
        return it == run.counters.end() ? 0.0 : double(it->second);
      };
      f.items_per_second = rate("items_per_second");
      f.bytes_per_second = rate("bytes_per_second");
      f.ok = true;
    }
  }
  std::map<std::string, Figure> figures;
};

void Line(const char* what, double value, const char* unit, const char* target, bool met) {
  std::printf("  %-52s %10.3f %-6s %-10s %s\n", what, value, unit, target, met ? "met" : "MISSED");
}

void Summary(const std::map<std::string, Figure>& f) {
  auto get = [&](const std::string& name) {
    auto it = f.find(name);
    return it == f.end() ? Figure{} : it->second;
  };
  std::printf("\nFigures against their targets\n");
  const Figure limits = get("Frame/limits_polygons"), covering = get("Frame/covering_polygons");
  if (limits.ok) Line("polygon-view frame, 300 dots/400 polygons spinning", limits.seconds * 1e3, "ms", "< 0.5", limits.seconds < 0.5e-3);
  if (covering.ok) Line("polygon-view frame, 400 page-covering 25-gons", covering.seconds * 1e3, "ms", "< 4", covering.seconds < 4e-3);
  for (const char* set : {"mixed", "half", "large"}) {
    const Figure ours = get(std::string("OurFill/") + set);
    for (const char* depth : {"8bit", "32bit"}) {
      const Figure sdl = get(std::string("SdlFill/") + set + "_" + depth);
      if (!ours.ok || !sdl.ok) continue;
      const std::string what = std::string("SDL software renderer time / ours, ") + set + ", " + depth + " surface";
      Line(what.c_str(), sdl.seconds / ours.seconds, "x", ">= 3", sdl.seconds / ours.seconds >= 3);
    }
  }
  const Figure large = get("OurFill/large"), mem = get("MemsetPage");
  if (large.ok && mem.ok) {
    const double ratio = large.items_per_second / mem.bytes_per_second;
    std::printf("  fill %.2f Gpixel/s, memset %.2f GB/s on the same page\n", large.items_per_second / 1e9,
                mem.bytes_per_second / 1e9);
    Line("large-triangle fill pixels/s / memset bytes/s", ratio, "", ">= 0.5", ratio >= 0.5);
  }
  for (const char* set : {"half", "mixed"}) {
    const Figure other = get(std::string("OurFill/") + set);
    if (!other.ok || !mem.ok) continue;
    const std::string what = std::string(set) + "-triangle fill pixels/s / memset bytes/s (no target)";
    Line(what.c_str(), other.items_per_second / mem.bytes_per_second, "", "-", true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // SDL's software renderer needs no video driver; keep SDL from opening a window system.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Summary(reporter.figures);
  return 0;
}
