// The frame bench/whole_program.sh spins against the floor of its present, the intro's, in
// the two parts of kob's work that the floor does not do: drawing the frame (on the headless
// backend, IntroFrame/draw) and finding the boxes it changed against the frame before, as
// the window's surface present does (IntroFrame/find_boxes). The floor is handed the boxes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/intro.h"
#include "bench/bench_setup.h"
#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"
#include "platform/sdl/surface_presenter.h"

namespace {

constexpr char kIntroObject[] = KOB_SOURCE_DIR "/objects/kob.k10";

// The intro's object installed to spin as the program's intro does; false, the benchmark
// skipped, when it did not load.
bool StartSpin(benchmark::State& state) {
  if (StartIntroSpin(kIntroObject)) return true;
  state.SkipWithError("objects/kob.k10 did not load");
  return false;
}

void IntroDraw(benchmark::State& state) {
  BenchMachine bench_machine;
  if (!StartSpin(state)) return;
  for (auto _ : state) {
    DrawIntroFrame();
    benchmark::DoNotOptimize(
        PageMemory(VisiblePageOffs));  // the held fills written, as a present's read does
  }
}

// Over the intro's first frames, forward and back, so that each step is one frame's change.
void IntroFindBoxes(benchmark::State& state) {
  BenchMachine bench_machine;
  if (!StartSpin(state)) return;
  constexpr int kFrames = 120;
  std::vector<std::vector<uint8_t>> pages;
  for (int i = 0; i < kFrames; i++) {
    DrawIntroFrame();
    const uint8_t* page = PageMemory(VisiblePageOffs);
    pages.emplace_back(page, page + kPageSize);
  }
  auto shown = std::make_unique<ShownPage>();
  ChangedBoxes boxes;
  shown->TakeChanges(pages[0].data(), machine.palette, &boxes);
  int at = 0, step = 1;
  long sent = 0, count = 0, frames = 0;
  // Each frame's page copied to one place before it is timed, so that it is in the caches as
  // a page the frame has just drawn is.
  std::vector<uint8_t> page(kPageSize);
  for (auto _ : state) {
    state.PauseTiming();
    if (at + step < 0 || at + step >= kFrames) step = -step;
    at += step;
    std::copy(pages[at].begin(), pages[at].end(), page.begin());
    state.ResumeTiming();
    shown->TakeChanges(page.data(), machine.palette, &boxes);
    sent += boxes.Area();
    count += boxes.count;
    frames++;
  }
  state.counters["boxes"] = benchmark::Counter(static_cast<double>(count) / frames);
  state.counters["sent"] = benchmark::Counter(static_cast<double>(sent) / frames);
}

constexpr std::chrono::microseconds kFrameTime{16667};

// Waits a frame's time without sleeping: the processor stays busy, on a loop that touches
// nothing of the frame's.
void SpinFrameTime() {
  const auto until = std::chrono::steady_clock::now() + kFrameTime;
  while (std::chrono::steady_clock::now() < until) {
  }
}

// Both parts as the window runs them, each frame a frame's time after the one before: after a
// sleep, as the window's pacing sleeps, or after a busy wait of the same length, which tells
// how much of what the frame costs over the warm one comes from the processor's idling and how
// much from the time that has passed alone.
void IntroFrameAfterWait(benchmark::State& state, bool sleep) {
  BenchMachine bench_machine;
  if (!StartSpin(state)) return;
  auto shown = std::make_unique<ShownPage>();
  ChangedBoxes boxes;
  for (auto _ : state) {
    state.PauseTiming();
    if (sleep) std::this_thread::sleep_for(kFrameTime);
    else SpinFrameTime();
    state.ResumeTiming();
    DrawIntroFrame();
    shown->TakeChanges(PageMemory(VisiblePageOffs), machine.palette, &boxes);
  }
}

void IntroFrameAfterSleep(benchmark::State& state) { IntroFrameAfterWait(state, true); }
void IntroFrameAfterSpin(benchmark::State& state) { IntroFrameAfterWait(state, false); }

// A frame each 1/60 s, as the window runs them: a repetition takes a second.
void SecondOfFrames(benchmark::internal::Benchmark* b) { RepeatedIterations(b, 60); }

}  // namespace

BENCHMARK(IntroDraw)->Name("IntroFrame/draw")->Apply(Repeated);
BENCHMARK(IntroFindBoxes)->Name("IntroFrame/find_boxes")->Apply(Repeated);
BENCHMARK(IntroFrameAfterSleep)->Name("IntroFrame/after_sleep")->Apply(SecondOfFrames);
BENCHMARK(IntroFrameAfterSpin)->Name("IntroFrame/after_spin")->Apply(SecondOfFrames);
