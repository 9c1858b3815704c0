// Runs every benchmark, then prints the figures that have targets beside them: the min,
// median and max over the repetitions, judged on the median. A ratio of two benchmarks is
// taken repetition by repetition (the first repetition of one over the first of the other,
// and so on), and its min, median and max are those of the ratios; the fill's judged ratio
// over its reference is taken inside one benchmark, each repetition's passes side by side.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

struct Spread {
  double min = 0, median = 0, max = 0;
};

struct Figure {
  Spread seconds;                       // CPU time per iteration
  std::vector<double> repeated;         // CPU time per iteration of each repetition, by its index
  std::vector<double> fill_over_spans;  // each repetition's, from FillBesideSpans
  double written = 0;                   // the pixels (or bytes) one iteration writes
  double frames = 0;                    // the frames one iteration covers, where it covers several
  double history_bytes = 0;
  bool ok = false;
};

// Min, median (of an even count, the mean of the middle two) and max of values.
Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

// The console output of the aggregates as usual, and each benchmark's aggregates and
// repetitions kept by name for the summary.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) shown.push_back(run);
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      Figure& f = figures[run.run_name.function_name];
      const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      auto counter = [&](const char* name) {
        auto it = run.counters.find(name);
        return it == run.counters.end() ? 0.0 : double(it->second);
      };
      if (run.run_type == Run::RT_Iteration && run.counters.count("fill_over_spans"))
        f.fill_over_spans.push_back(counter("fill_over_spans"));
      if (run.run_type == Run::RT_Iteration && run.repetitions > 1) {
        const size_t i = run.repetition_index < 0 ? 0 : static_cast<size_t>(run.repetition_index);
        if (f.repeated.size() <= i) f.repeated.resize(i + 1, 0);
        f.repeated[i] = seconds;
        continue;
      }
      if (run.run_type == Run::RT_Iteration) {  // run once: its one time is min, median and max
        f.seconds = {seconds, seconds, seconds};
        f.repeated = {seconds};
      } else {
        double Spread::*which = run.aggregate_name == "min"      ? &Spread::min
                                : run.aggregate_name == "median" ? &Spread::median
                                : run.aggregate_name == "max"    ? &Spread::max
                                                                 : nullptr;
        if (!which) continue;
        f.seconds.*which = seconds;
      }
      f.written = counter("written");
      f.frames = counter("frames");
      f.history_bytes = counter("history_bytes");
      f.ok = true;
    }
  }
  std::map<std::string, Figure> figures;
};

const char* Verdict(bool has_target, bool met) { return !has_target ? "" : met ? "met" : "MISSED"; }

void Line(const std::string& what, const Spread& v, double scale, const char* unit, const char* target,
          bool met) {
  std::printf("  %-66s %8.3f %8.3f %8.3f %-3s %-8s %s\n", what.c_str(), v.min * scale, v.median * scale,
              v.max * scale, unit, target, Verdict(*target != '\0', met));
}

// The repetition-by-repetition ratios ratio(a's time, b's time), as min / median / max.
template <typename F>
Spread Ratios(const Figure& a, const Figure& b, F ratio) {
  std::vector<double> r;
  for (size_t i = 0; i < a.repeated.size() && i < b.repeated.size(); i++)
    if (a.repeated[i] > 0 && b.repeated[i] > 0) r.push_back(ratio(a.repeated[i], b.repeated[i]));
  return SpreadOf(r);
}

// a's pixels (or bytes) written per second over b's, repetition by repetition.
Spread WriteRateRatio(const Figure& a, const Figure& b) {
  return Ratios(a, b, [&](double ta, double tb) { return (a.written / ta) / (b.written / tb); });
}

// a's time over b's, repetition by repetition.
Spread TimeRatio(const Figure& a, const Figure& b) {
  return Ratios(a, b, [](double ta, double tb) { return ta / tb; });
}

void Summary(const std::map<std::string, Figure>& f) {
  auto get = [&](const std::string& name) {
    auto it = f.find(name);
    return it == f.end() ? Figure{} : it->second;
  };
  std::printf(
      "\nFigures against their targets (CPU time; min, median, max of the repetitions, or of the\n"
      "repetition-by-repetition ratios; the median judged)\n");
  std::printf("  %-66s %8s %8s %8s\n", "", "min", "median", "max");
  // A benchmark (or fill set), what its line says, and its target: "" when it has none.
  struct Row {
    const char* name;
    const char* what;
    const char* target;
    double limit;
  };
  const Row frames[] = {
      {"WholeFrame/limits_surface", "whole frame, limit object spinning, page written into the surface",
       "<= 0.45", 0.45},
      {"WholeFrame/limits_renderer", "whole frame, limit object spinning, SDL software renderer's stretch",
       "", 0},
      {"WholeFrame/covering_surface", "whole frame, page-covering 25-gons spinning, page into the surface",
       "", 0},
      {"WholeFrame/covering_renderer", "whole frame, page-covering 25-gons spinning, software renderer", "",
       0},
      {"Frame/limits_polygons", "editor work, limit object spinning, polygon view", "", 0},
      {"Frame/covering_polygons", "editor work, page-covering 25-gons spinning, polygon view", "<= 1.0", 1.0},
  };
  for (const auto& fr : frames) {
    const Figure x = get(fr.name);
    if (x.ok) Line(fr.what, x.seconds, 1e3, "ms", fr.target, x.seconds.median * 1e3 <= fr.limit);
  }
  const Figure mem = get("MemsetPage");
  for (const char* object : {"limits", "covering"}) {
    const Figure fan = get(std::string("FanMix/") + object);
    if (!fan.ok || fan.frames <= 0) continue;
    const std::string name = std::string(object) == "limits" ? "limit object" : "page-covering 25-gons";
    Line("x_fan, the polygons the view fills a frame, " + name, fan.seconds, 1e3 / fan.frames, "ms", "",
         true);
    if (mem.ok)
      Line("x_fan, polygon pixels (hidden ones too)/s / memset bytes/s, " + name, WriteRateRatio(fan, mem), 1,
           "", "", true);
  }
  {
    // The fill against the same spans, each written by the fill's own stores: the figure that holds on any
    // host, since both write the same pixels in the same rows. Judged on the two passes timed side by side
    // in one benchmark, so that a change in the host's load falls on both; the ratio of the two
    // benchmarks' repetitions, run at other moments, is printed below it.
    const Row fills[] = {
        {"mixed", "mixed-triangle fill / the same spans by its own stores each (pixels/s)", ">= 0.8", 0.8},
        {"half", "half-page-triangle fill / the same spans by its own stores each", "", 0},
        {"large", "triangles of 70-100 % of the page / the same spans by its own stores each", "", 0},
    };
    for (const auto& fl : fills) {
      const Figure side_by_side = get(std::string("FillBesideSpans/") + fl.name);
      if (!side_by_side.fill_over_spans.empty()) {
        const Spread r = SpreadOf(side_by_side.fill_over_spans);
        Line(fl.what, r, 1, "", fl.target, r.median >= fl.limit);
      }
      const Figure ours = get(std::string("OurFill/") + fl.name);
      const Figure loop = get(std::string("SpanLoop/") + fl.name);
      if (!ours.ok || !loop.ok) continue;
      Line(std::string("  the same, ") + fl.name + ", the two benchmarks' repetitions paired by index",
           WriteRateRatio(ours, loop), 1, "", "", true);
    }
  }
  if (mem.ok) {
    // Beside memset, which writes the page in one sweep: how far from the machine's limit.
    const Row fills[] = {
        {"mixed", "mixed-triangle fill pixels/s / memset bytes/s, each written", "", 0},
        {"half", "half-page-triangle fill pixels/s / memset bytes/s", "", 0},
        {"large", "ceiling: triangles of 70-100 % of the page (one memset each)", "", 0},
    };
    for (const auto& fl : fills) {
      const Figure ours = get(std::string("OurFill/") + fl.name);
      if (!ours.ok) continue;
      const Spread r = WriteRateRatio(ours, mem);
      Line(fl.what, r, 1, "", fl.target, r.median >= fl.limit);
    }
  }
  for (const char* set : {"mixed", "half", "large"}) {
    const Figure ours = get(std::string("OurFill/") + set);
    for (const char* depth : {"8bit", "32bit"}) {
      const Figure sdl = get(std::string("SdlFill/") + set + "_" + depth);
      if (!ours.ok || !sdl.ok) continue;
      const Spread r = TimeRatio(sdl, ours);
      Line(std::string("SDL software renderer's time / x_triangle's, ") + set + ", " + depth + " surface", r,
           1, "x", ">= 3", r.median >= 3);
    }
  }
  const Figure history = get("HistoryStepAtTheLimits");
  if (history.ok && history.history_bytes > 0)
    std::printf("  %-66s %.0f bytes = %.2f MiB (2^20 bytes)\n", "undo history at the limits",
                history.history_bytes, history.history_bytes / (1 << 20));
}

}  // namespace

int main(int argc, char** argv) {
  // The window of the whole-frame benchmarks is SDL's dummy one, never a visible window;
  // SDL's software renderer needs no more.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  // Repetitions in random order across the benchmarks: on a shared machine a burst of other
  // work then slows one repetition of several benchmarks, not a whole benchmark's median.
  // Flags given on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Summary(reporter.figures);
  return 0;
}
