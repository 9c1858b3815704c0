// The triangle fill against SDL2's own software renderer on the same triangles, against the
// same spans written by a plain loop (the work of the fill without its set-up), and against
// memset, the machine's limit for writing the page.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "bench/bench_setup.h"
#include "platform/dos/xlib.h"
#include "platform/machine/fill_run.h"
#include "platform/machine/machine.h"

namespace {

struct Triangle {
  int x[3], y[3];
  int color;
};

enum class Set { kMixed, kHalf, kLarge };

// Mixed: corners anywhere on the page, so sizes run from slivers to half the page.
// Half: halves of the page cut along a diagonal, about 38000 pixels each.
// Large: corners off the page, each triangle covering 70 to 100 per cent of it.
std::vector<Triangle> MakeTriangles(Set set) {
  std::vector<Triangle> out;
  std::mt19937 rng(1234);
  auto jitter = [&](int range) { return static_cast<int>(rng() % (2 * range + 1)) - range; };
  for (int i = 0; i < 256; i++) {
    Triangle t;
    if (set == Set::kHalf) {
      const int xs[4][3] = {{0, 319, 0}, {319, 319, 0}, {0, 319, 319}, {0, 319, 160}};
      const int ys[4][3] = {{0, 0, 239}, {0, 239, 239}, {0, 0, 239}, {239, 239, 0}};
      const int shrink = static_cast<int>(rng() % 24);
      for (int k = 0; k < 3; k++) {
        t.x[k] = xs[i % 4][k] + (xs[i % 4][k] > 160 ? -shrink : shrink);
        t.y[k] = ys[i % 4][k] + (ys[i % 4][k] > 120 ? -shrink : shrink);
      }
    } else if (set == Set::kLarge) {
      const int xs[3] = {-400, 720, 160}, ys[3] = {-30, -30, 760};
      for (int k = 0; k < 3; k++) t.x[k] = xs[k] + jitter(60), t.y[k] = ys[k] + jitter(60);
    } else {
      for (int k = 0; k < 3; k++)
        t.x[k] = static_cast<int>(rng() % 320), t.y[k] = static_cast<int>(rng() % 240);
    }
    t.color = 16 + static_cast<int>(rng() % 240);
    out.push_back(t);
  }
  return out;
}

// The pixels x_triangle writes for the set, each triangle counted on its own.
long PixelsOf(const std::vector<Triangle>& set) {
  long pixels = 0;
  for (const Triangle& t : set)
    pixels += PixelsDrawn([&](int color) {
      x_triangle(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2], color, HiddenPageOffs);
    });
  return pixels;
}

// Each triangle written on its own, overdraw and all: the kit would otherwise hold them and
// write only what the last ones leave showing.
void WriteTriangles(const std::vector<Triangle>& set) {
  for (const Triangle& t : set) {
    x_triangle(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2], t.color, HiddenPageOffs);
    PageMemory(HiddenPageOffs);
  }
  benchmark::ClobberMemory();
}

void OurFill(benchmark::State& state, Set which) {
  BenchMachine machine;
  const std::vector<Triangle> set = MakeTriangles(which);
  const long pixels = PixelsOf(set);
  for (auto _ : state) WriteTriangles(set);
  state.SetItemsProcessed(state.iterations() * pixels);  // items: pixels written
  state.counters["written"] = static_cast<double>(pixels);
}

// One row's run of a triangle's pixels: page offset, length, colour.
struct Span {
  int offset, length;
  uint8_t color;
};

// The spans x_triangle writes for the set, triangle by triangle, as found on the page: each
// triangle drawn alone on a cleared page, and its pixels' runs row by row.
std::vector<Span> SpansOf(const std::vector<Triangle>& set) {
  std::vector<Span> spans;
  for (const Triangle& t : set) {
    uint8_t* page = PageMemory(HiddenPageOffs);
    std::memset(page, 0, kPageSize);
    x_triangle(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2], 255, HiddenPageOffs);
    page = PageMemory(HiddenPageOffs);  // shapes the kit held are written now
    for (int y = 0; y < kPageHeight; y++)
      for (int x = 0; x < kPageWidth;) {
        if (page[y * kPageWidth + x] != 255) {
          x++;
          continue;
        }
        const int start = x;
        while (x < kPageWidth && page[y * kPageWidth + x] == 255) x++;
        spans.push_back({y * kPageWidth + start, x - start, static_cast<uint8_t>(t.color)});
      }
  }
  return spans;
}

// The same rows and spans as OurFill writes, in the same order, each written by the same
// stores the fill writes its rows with (FillRun): the fill's work with no edge walking or
// other set-up per triangle, so the ratio of the two is what that set-up costs. (A
// byte-by-byte loop is no reference: the compiler leaves it unvectorised.)
void WriteSpans(const std::vector<Span>& spans) {
  uint8_t* page = PageMemory(HiddenPageOffs);
  for (const Span& sp : spans) FillRun(page + sp.offset, Splat(sp.color), static_cast<size_t>(sp.length));
  benchmark::ClobberMemory();
}

// A set of triangles with its spans, checked to hold exactly the fill's pixels.
struct SpanCase {
  std::vector<Triangle> set;
  std::vector<Span> spans;
  long pixels = 0;
};

// False, the benchmark skipped, when the spans found do not hold the fill's pixels.
bool MakeSpanCase(benchmark::State& state, Set which, SpanCase* c) {
  c->set = MakeTriangles(which);
  c->spans = SpansOf(c->set);
  c->pixels = 0;
  for (const Span& sp : c->spans) c->pixels += sp.length;
  if (c->pixels == PixelsOf(c->set)) return true;
  state.SkipWithError("the spans found do not hold the fill's pixels");
  return false;
}

void SpanLoop(benchmark::State& state, Set which) {
  BenchMachine machine;
  SpanCase c;
  if (!MakeSpanCase(state, which, &c)) return;
  for (auto _ : state) WriteSpans(c.spans);
  state.SetItemsProcessed(state.iterations() * c.pixels);  // items: pixels written
  state.counters["written"] = static_cast<double>(c.pixels);
}

// The processor time this thread has used, in seconds.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// OurFill's pass and SpanLoop's, one after the other in every iteration, each timed on its own:
// their ratio in each repetition is then taken over the same moments, where two benchmarks'
// repetitions, run at different times, would put a shared host's changing load into it.
// Reports the span loop's time over the fill's (pixels per second of the fill over the loop's,
// both writing the same pixels) as the counter "fill_over_spans".
void FillBesideSpans(benchmark::State& state, Set which) {
  BenchMachine machine;
  SpanCase c;
  if (!MakeSpanCase(state, which, &c)) return;
  double fill_seconds = 0, span_seconds = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    WriteTriangles(c.set);
    const double t1 = ThreadSeconds();
    WriteSpans(c.spans);
    const double t2 = ThreadSeconds();
    fill_seconds += t1 - t0;
    span_seconds += t2 - t1;
  }
  state.counters["fill_over_spans"] = fill_seconds > 0 ? span_seconds / fill_seconds : 0;
}

// SDL_RenderGeometry on a software renderer drawing into a 320x240 surface.
void SdlFill(benchmark::State& state, Set which, Uint32 format) {
  const std::vector<Triangle> set = MakeTriangles(which);
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, kPageWidth, kPageHeight, SDL_BITSPERPIXEL(format), format);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  if (surface->format->palette) {
    SDL_Color colors[256];
    for (int i = 0; i < 256; i++) colors[i] = {Uint8(i), Uint8(255 - i), Uint8(i * 7), 255};
    SDL_SetPaletteColors(surface->format->palette, colors, 0, 256);
  }
  std::vector<SDL_Vertex> vertices;
  for (const Triangle& t : set)
    for (int k = 0; k < 3; k++)
      vertices.push_back({{float(t.x[k]), float(t.y[k])},
                          {Uint8(t.color), Uint8(255 - t.color), Uint8(t.color * 7), 255},
                          {0, 0}});
  if (SDL_RenderGeometry(renderer, nullptr, vertices.data(), int(vertices.size()), nullptr, 0) != 0 ||
      SDL_RenderFlush(renderer) != 0) {
    state.SkipWithError(SDL_GetError());
  } else {
    for (auto _ : state) {
      SDL_RenderGeometry(renderer, nullptr, vertices.data(), int(vertices.size()), nullptr, 0);
      SDL_RenderFlush(renderer);
      benchmark::ClobberMemory();
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

void MemsetPage(benchmark::State& state) {
  BenchMachine machine;
  uint8_t* page = PageMemory(HiddenPageOffs);
  int color = 0;
  for (auto _ : state) {
    std::memset(page, ++color & 0xFF, kPageSize);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPageSize);
  state.counters["written"] = kPageSize;
}

}  // namespace

BENCHMARK_CAPTURE(OurFill, mixed, Set::kMixed)->Apply(Repeated);
BENCHMARK_CAPTURE(OurFill, half, Set::kHalf)->Apply(Repeated);
BENCHMARK_CAPTURE(OurFill, large, Set::kLarge)->Apply(Repeated);
BENCHMARK_CAPTURE(SpanLoop, mixed, Set::kMixed)->Apply(Repeated);
BENCHMARK_CAPTURE(SpanLoop, half, Set::kHalf)->Apply(Repeated);
BENCHMARK_CAPTURE(SpanLoop, large, Set::kLarge)->Apply(Repeated);
BENCHMARK_CAPTURE(FillBesideSpans, mixed, Set::kMixed)->Apply(Repeated);
BENCHMARK_CAPTURE(FillBesideSpans, half, Set::kHalf)->Apply(Repeated);
BENCHMARK_CAPTURE(FillBesideSpans, large, Set::kLarge)->Apply(Repeated);
BENCHMARK_CAPTURE(SdlFill, mixed_8bit, Set::kMixed, SDL_PIXELFORMAT_INDEX8)->Apply(Repeated);
BENCHMARK_CAPTURE(SdlFill, half_8bit, Set::kHalf, SDL_PIXELFORMAT_INDEX8)->Apply(Repeated);
BENCHMARK_CAPTURE(SdlFill, large_8bit, Set::kLarge, SDL_PIXELFORMAT_INDEX8)->Apply(Repeated);
BENCHMARK_CAPTURE(SdlFill, mixed_32bit, Set::kMixed, SDL_PIXELFORMAT_ARGB8888)->Apply(Repeated);
BENCHMARK_CAPTURE(SdlFill, half_32bit, Set::kHalf, SDL_PIXELFORMAT_ARGB8888)->Apply(Repeated);
BENCHMARK_CAPTURE(SdlFill, large_32bit, Set::kLarge, SDL_PIXELFORMAT_ARGB8888)->Apply(Repeated);
BENCHMARK(MemsetPage)->Apply(Repeated);
