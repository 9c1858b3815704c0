// The triangle and fan fills, pixel for pixel: against the top-left rule worked out pixel by
// pixel, and against the pictures the fill gave when these checksums were recorded, so that
// any change to how it writes its spans must leave every pixel where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/xlib.h"
#include "platform/headless/headless.h"
#include "platform/machine/machine.h"

namespace {

using i64 = long long;

class TriangleFill : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallBackend(&backend);
    ResetMachine();
    x_text_init();
    x_set_mode(1, 320);
    x_set_doublebuffer(240);
  }
  void TearDown() override { InstallBackend(nullptr); }

  HeadlessBackend backend;
};

// A picture on both pages, so that a pixel written in error shows whatever its colour.
void Paint(int shift) {
  for (unsigned page : {kPage0Offs, kPage1Offs}) {
    uint8_t* mem = PageMemory(page);
    for (int i = 0; i < kPageSize; i++) mem[i] = static_cast<uint8_t>((i + shift) * 7 + i / kPageWidth);
  }
}

struct Triangle {
  int x[3], y[3];
};

int Clamp(i64 v) { return static_cast<int>(std::clamp<i64>(v, INT_MIN, INT_MAX)); }

// Triangles of every kind the fill must get right, from a fixed seed: the generator gives the
// same corners on every platform (the fans' corners go through cos and sin, so their
// checksums hold for one C library's).
class Triangles {
 public:
  enum Kind {
    kTiny,        // a few pixels across, anywhere on the page and just off it
    kPage,        // corners anywhere on the page, as the benchmark's
    kAround,      // corners on and well around the page
    kHuge,        // the editor's 16-bit range
    kIntRange,    // any int
    kSliver,      // a corner within a pixel of the line through the other two
    kFlat,        // a level top or bottom edge
    kUpright,     // an upright edge
    kBorders,     // corners on, and one either side of, the page's edges and middle
    kDegenerate,  // corners in one line, or repeated
    kLimit,       // corners on, and a pixel either side of, +-2^20, and on the page
    kKinds
  };
  Triangle Make(int kind) {
    Triangle t;
    switch (kind) {
      case kTiny: {
        const int cx = Between(-4, 323), cy = Between(-4, 243);
        for (int k = 0; k < 3; k++) t.x[k] = cx + Between(-3, 3), t.y[k] = cy + Between(-3, 3);
        break;
      }
      case kPage: Corners(&t, 0, 319, 0, 239); break;
      case kAround: Corners(&t, -400, 720, -300, 540); break;
      case kHuge: Corners(&t, -32768, 32767, -32768, 32767); break;
      case kIntRange: Corners(&t, INT_MIN, INT_MAX, INT_MIN, INT_MAX); break;
      case kSliver: {
        const int range = Below(2) ? 400 : 40000;
        Corners(&t, -range, range, -range, range);
        t.x[2] = Clamp((i64{t.x[0]} + t.x[1]) / 2 + Between(-1, 1));
        t.y[2] = Clamp((i64{t.y[0]} + t.y[1]) / 2 + Between(-1, 1));
        break;
      }
      case kFlat:
        Corners(&t, -100, 420, -100, 340);
        t.y[1] = t.y[Below(2) ? 0 : 2];
        break;
      case kUpright:
        Corners(&t, -100, 420, -100, 340);
        t.x[1] = t.x[Below(2) ? 0 : 2];
        break;
      case kBorders: {
        static const int xs[] = {INT_MIN, -32768, -1, 0, 1, 159, 160, 318, 319, 320, 321, 32767, INT_MAX};
        static const int ys[] = {INT_MIN, -32768, -1, 0, 1, 119, 120, 238, 239, 240, 241, 32767, INT_MAX};
        for (int k = 0; k < 3; k++) t.x[k] = xs[Below(13)], t.y[k] = ys[Below(13)];
        break;
      }
      case kLimit: {
        static const int far[] = {-(1 << 20) - 1, -(1 << 20), -(1 << 20) + 1,
                                  (1 << 20) - 1,  1 << 20,    (1 << 20) + 1};
        for (int k = 0; k < 3; k++) {
          t.x[k] = Below(3) ? far[Below(6)] : Between(-10, 330);
          t.y[k] = Below(3) ? far[Below(6)] : Between(-10, 250);
        }
        break;
      }
      default: {  // degenerate
        Corners(&t, -50, 370, -50, 290);
        if (Below(2)) {
          t.x[2] = t.x[Below(2)];
          t.y[2] = t.y[Below(2)];
        } else {
          const int dx = Between(-9, 9), dy = Between(-9, 9);
          for (int k = 1; k < 3; k++) {
            const int step = Between(-30, 30);
            t.x[k] = t.x[0] + step * dx;
            t.y[k] = t.y[0] + step * dy;
          }
        }
        break;
      }
    }
    return t;
  }

  // Corners for fans: convex outlines rounded to pixels, concave or crossing ones, stars.
  std::vector<int> Fan(int kind, int scale, std::vector<int>* ys) {
    std::vector<int> xs;
    ys->clear();
    const int n = 3 + Below(kind == 1 ? 20 : 30);
    const double cx = 160 + Between(-scale, scale), cy = 120 + Between(-scale, scale);
    const double rx = 1 + Below(scale), ry = 1 + Below(scale), start = Below(360) * M_PI / 180;
    const int turns = kind == 2 ? 1 + Below(n / 2) : 1;
    for (int i = 0; i < n; i++) {
      const double a = start + 2 * M_PI * i * turns / n;
      if (kind == 1) {
        xs.push_back(Clamp(std::llround(cx) + Between(-scale, scale)));
        ys->push_back(Clamp(std::llround(cy) + Between(-scale, scale)));
      } else {
        xs.push_back(Clamp(std::llround(cx + rx * std::cos(a))));
        ys->push_back(Clamp(std::llround(cy + ry * std::sin(a))));
      }
    }
    return xs;
  }

  int Below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

 private:
  int Between(i64 lo, i64 hi) {
    return static_cast<int>(lo + static_cast<i64>(rng_() % static_cast<uint64_t>(hi - lo + 1)));
  }
  void Corners(Triangle* t, i64 x0, i64 x1, i64 y0, i64 y1) {
    for (int k = 0; k < 3; k++) t->x[k] = Between(x0, x1), t->y[k] = Between(y0, y1);
  }

  std::mt19937_64 rng_{20261225};
};

// Whether the triangle covers pixel (x, y) by the top-left rule, worked out from the corners
// alone: rows from the top corner's down to, not including, the bottom corner's; on each, from
// the left boundary's exact x (inclusive) to the right one's (exclusive).
bool Covers(const Triangle& t, i64 x, i64 y) {
  int order[3] = {0, 1, 2};  // the corners top to bottom
  auto order_pair = [&](int i, int j) {
    if (t.y[order[j]] < t.y[order[i]]) std::swap(order[i], order[j]);
  };
  order_pair(0, 1), order_pair(1, 2), order_pair(0, 1);
  const i64 xt = t.x[order[0]], yt = t.y[order[0]], xm = t.x[order[1]], ym = t.y[order[1]];
  const i64 xb = t.x[order[2]], yb = t.y[order[2]];
  if (y < yt || y >= yb) return false;
  // Right of the edge from (ax, ay) down to (bx, by), by the sign of a cross product.
  auto right_of = [&](i64 ax, i64 ay, i64 bx, i64 by) {
    return static_cast<__int128>(x - ax) * (by - ay) - static_cast<__int128>(bx - ax) * (y - ay);
  };
  const __int128 turn =
      static_cast<__int128>(xb - xt) * (ym - yt) - static_cast<__int128>(xm - xt) * (yb - yt);
  if (turn == 0) return false;
  const bool middle_on_left = turn > 0;
  // The long edge bounds one side; the short edge through the row bounds the other.
  const __int128 long_side = right_of(xt, yt, xb, yb);
  const __int128 short_side = y < ym ? right_of(xt, yt, xm, ym) : right_of(xm, ym, xb, yb);
  return middle_on_left ? short_side >= 0 && long_side < 0 : long_side >= 0 && short_side < 0;
}

void Draw(const Triangle& t, int color) {
  x_triangle(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2], color, kPage0Offs);
}

std::string Shown(const Triangle& t) {
  char text[160];
  std::snprintf(text, sizeof text, "(%d,%d) (%d,%d) (%d,%d)", t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2]);
  return text;
}

// Each triangle alone on a painted page: exactly the pixels the rule gives take its colour,
// every other byte of both pages and the guards stays as it was.
TEST_F(TriangleFill, WritesExactlyThePixelsOfTheTopLeftRule) {
  std::vector<Triangle> cases = {
      {{0, 320, 0}, {0, 0, 240}},                            // half the page, the diagonal its right edge
      {{0, 320, 320}, {0, 0, 240}},                          // the other half, the diagonal its left edge
      {{-1, 321, 160}, {-1, -1, 241}},                       // one past every edge
      {{0, 1, 0}, {0, 0, 1}},                                // one pixel
      {{319, 320, 319}, {239, 239, 240}},                    // the last pixel
      {{320, 321, 320}, {0, 0, 240}},                        // just right of the page
      {{0, 100, 50}, {5, 5, 5}},                             // flat: nothing
      {{10, 20, 30}, {10, 20, 30}},                          // on one line: nothing
      {{5, 5, 5}, {5, 5, 5}},                                // one point: nothing
      {{INT_MIN, INT_MAX, 0}, {INT_MIN, INT_MIN, INT_MAX}},  // over the whole page
      {{INT_MAX, INT_MAX, INT_MIN}, {INT_MIN, INT_MAX, 0}},  // over the page the other way round
      {{36100, 36700, -35900}, {0, 0, 240}},                 // a sliver crossing the page's width each row
      {{160, 160, 161}, {-5000, 5000, 0}},                   // an upright sliver a pixel wide at most
      {{-5000, 5000, 0}, {120, 120, 121}},                   // a level sliver one row high
      {{0, 319, 319}, {0, 0, 239}},                          // corners on the last column and row
      {{-32768, 32767, 0}, {-32768, 0, 32767}},              // the editor's range
  };
  // Edges nearly 2^21 rows high, with x a whole number or just past one on some page rows: an
  // edge walked with too little precision, or rounded the wrong way, is a pixel off there.
  const int dy = (1 << 21) - 1, ya = -(1 << 20) + 1;  // 7 * 7 * 127 * 337 rows
  for (int dx : {dy / 7, -dy / 7, dy / 127, dy / 337, 1, -1, 2, (1 << 20) + 1, -(1 << 20) - 1}) {
    const int x0 = 160 - dx / 2;
    cases.push_back({{x0, x0 + dx, 300}, {ya, ya + dy, 100}});
    cases.push_back({{x0, x0 + dx, 20}, {ya, ya + dy, 200}});
  }
  // The same from a top corner on the page, where the walk starts without a division: the
  // start's error is largest for dy just past a power of two.
  for (const int tall : {(1 << 20) - 1, (1 << 19) + 1})  // 3 * 5 * 5 * 11 * 31 * 41 rows; 3 * 174763
    for (int dx : {tall / 3, -tall / 3, tall / 31, 1, -1, 2})
      for (int top : {0, 7}) {
        const int x0 = 160 - dx / 2;
        cases.push_back({{x0, x0 + dx, 300}, {top, top + tall, 100}});
        cases.push_back({{x0, x0 + dx, 20}, {top, top + tall, 200}});
      }
  Triangles make;
  for (int kind = 0; kind < Triangles::kKinds; kind++)
    for (int i = 0; i < 60; i++) cases.push_back(make.Make(kind));
  for (size_t i = 0; i < cases.size(); i++) {
    const Triangle& t = cases[i];
    Paint(static_cast<int>(i));
    const std::vector<uint8_t> before(PageMemory(kPage0Offs), PageMemory(kPage0Offs) + kPageSize);
    const std::vector<uint8_t> other(PageMemory(kPage1Offs), PageMemory(kPage1Offs) + kPageSize);
    const uint8_t color = static_cast<uint8_t>(i % 251 + 3);
    Draw(t, color);
    const uint8_t* page = PageMemory(kPage0Offs);
    for (int y = 0; y < kPageHeight; y++)
      for (int x = 0; x < kPageWidth; x++) {
        const uint8_t want = Covers(t, x, y) ? color : before[y * kPageWidth + x];
        ASSERT_EQ(page[y * kPageWidth + x], want) << "triangle " << Shown(t) << " at " << x << "," << y;
      }
    ASSERT_EQ(std::memcmp(PageMemory(kPage1Offs), other.data(), kPageSize), 0) << Shown(t);
    ASSERT_TRUE(GuardsIntact()) << Shown(t);
  }
}

// FNV-1a over the page's 8-byte words.
uint64_t Hash(uint64_t h, const uint8_t* page) {
  for (int i = 0; i < kPageSize; i += 8) {
    uint64_t word;
    std::memcpy(&word, page + i, 8);
    h = (h ^ word) * 0x100000001b3;
  }
  return h;
}

// The checksum of one group of shapes: batches of them on a painted page, drawn one by one
// (the page read after each) or all held and written at once (front to back, over the map of
// painted pixels, when they overlap enough), the page hashed after each batch.
struct Group {
  const char* name;
  int kind;   // a triangle kind, or kFan + the fan kind
  bool held;  // the batch held by the kit and written when the page is read
  int scale;  // for fans: how far the corners reach
  uint64_t recorded;
};

constexpr int kFan = 100;

uint64_t GroupHash(Triangles& make, const Group& g) {
  uint64_t h = 0xcbf29ce484222325;
  const int batch = g.held ? 40 : 3;
  for (int b = 0; b < 240 / batch; b++) {
    Paint(b);
    for (int i = 0; i < batch; i++) {
      const int color = make.Below(256);
      if (g.kind >= kFan) {
        std::vector<int> ys;
        const std::vector<int> xs = make.Fan(g.kind - kFan, g.scale, &ys);
        x_fan(xs.data(), ys.data(), static_cast<int>(xs.size()), color, kPage0Offs);
      } else {
        Draw(make.Make(g.kind), color);
      }
      if (!g.held) PageMemory(kPage0Offs);
    }
    h = Hash(h, PageMemory(kPage0Offs));
  }
  return h;
}

// Every group gives the picture it gave when recorded. On a difference the test prints the
// table as it now stands, so that a deliberate change to the fill's pixels can be recorded.
TEST_F(TriangleFill, PicturesMatchTheRecordedOnes) {
  const Group groups[] = {
      {"tiny", Triangles::kTiny, false, 0, 0x12ae0c8cb0c94032},
      {"page", Triangles::kPage, false, 0, 0xa3e4a60bd477d634},
      {"around", Triangles::kAround, false, 0, 0xe94a6ce9e747254a},
      {"huge", Triangles::kHuge, false, 0, 0xf72d3b5333389cc6},
      {"int range", Triangles::kIntRange, false, 0, 0x1204e65e8340c365},
      {"sliver", Triangles::kSliver, false, 0, 0x35b8d93867b49a4f},
      {"flat", Triangles::kFlat, false, 0, 0xa44f128230e6be7a},
      {"upright", Triangles::kUpright, false, 0, 0xffeb2a9d15907cef},
      {"borders", Triangles::kBorders, false, 0, 0xb37576479c1ff001},
      {"degenerate", Triangles::kDegenerate, false, 0, 0xb5c13136b8136690},
      {"page, held", Triangles::kPage, true, 0, 0xcc6ee69c1c0af81b},
      {"around, held", Triangles::kAround, true, 0, 0x21f58304bedbb987},
      {"sliver, held", Triangles::kSliver, true, 0, 0x0c1645c86f571b19},
      {"borders, held", Triangles::kBorders, true, 0, 0x310566945c130c9e},
      {"convex fans", kFan + 0, false, 150, 0xc7d8ab1a7e997c10},
      {"convex fans, large", kFan + 0, false, 30000, 0xa3b2d8c40ef6d085},
      {"crossing fans", kFan + 1, false, 200, 0x84c246bbff24059e},
      {"stars", kFan + 2, false, 200, 0xb367dcccf0a2c6e5},
      {"convex fans, held", kFan + 0, true, 150, 0x599218418e47c924},
      {"crossing fans, held", kFan + 1, true, 200, 0x9c0d65b00106748e},
      {"limit", Triangles::kLimit, false, 0, 0x0891aeafc2726f9e},
      {"convex fans, at the limit", kFan + 0, false, 1 << 20, 0x4fd6418b6723ca65},
      {"crossing fans, at the limit", kFan + 1, false, 1 << 20, 0x39476c9ddc2a9e85},
  };
  Triangles make;
  std::string table;
  bool same = true;
  for (const Group& g : groups) {
    const uint64_t h = GroupHash(make, g);
    same = same && h == g.recorded;
    EXPECT_EQ(h, g.recorded) << g.name;
    EXPECT_TRUE(GuardsIntact()) << g.name;
    char line[120];
    std::snprintf(line, sizeof line, "  %-28s 0x%016llx\n", g.name, static_cast<unsigned long long>(h));
    table += line;
  }
  if (!same) std::printf("The checksums as they now stand:\n%s", table.c_str());
}

}  // namespace
