/*
 * Checks the drawing kit pixel by pixel: drawing calls go to one of two pages, and the result is
 * compared with counts, with a model computed in the test or with another way of drawing the same
 * shape. The kit may hold triangles and fans back and write them later, so the helpers ask
 * PageMemory again at each access instead of keeping a pointer across drawing calls. Pages,
 * palette, cursor and the picture_changed mark live in the global machine, which the fixture
 * resets before it sets up text, mode and double buffering in that order. The last tests cover the
 * font, the palette, page flipping and text mode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/xlib.h"
#include "platform/headless/headless.h"
#include "platform/machine/font.h"
#include "platform/machine/machine.h"

namespace {

class PlatformKit : public ::testing::Test {
 protected:
  // The backend goes in first, so the calls after it already run against the headless one. None of
  // them may wait for a retrace: the flip test counts exactly 2 from here on.
  void SetUp() override {
    InstallBackend(&backend);
    ResetMachine();
    x_text_init();
    x_set_mode(1, 320);
    x_set_doublebuffer(240);
  }
  void TearDown() override { InstallBackend(nullptr); }

  static uint8_t* Page(unsigned offs) { return PageMemory(offs); }
  static uint8_t Pix(unsigned offs, int x, int y) { return Page(offs)[y * kPageWidth + x]; }
  // Counts bytes other than 0, so drawing in colour 0 is invisible to it. Tests that count pixels
  // draw in other colours.
  static int CountNonZero(unsigned offs) {
    int n = 0;
    for (int i = 0; i < kPageSize; i++) n += Page(offs)[i] != 0;
    return n;
  }
  static std::vector<uint8_t> Snapshot(unsigned offs) {
    return std::vector<uint8_t>(Page(offs), Page(offs) + kPageSize);
  }
  static void Clear(unsigned offs) { std::memset(Page(offs), 0, kPageSize); }

  HeadlessBackend backend;
};

// The top bit of a font row is its leftmost pixel: column 0 is bit 7, so a row of 0x80 lights
// column 0 alone.
bool GlyphBit(uint8_t ch, int col, int row) { return (kFont8x8[ch][row] >> (7 - col)) & 1; }

// Every drawing call, at the page edges and far beyond: only the expected pixels of page 0
// are written, page 1 and the guard bytes stay untouched.
TEST_F(PlatformKit, EveryCallClipsAtThePageEdges) {
  const unsigned p = kPage0Offs;
  const std::string long_line = std::string(1000, 'A') + "B";
  struct Case {
    const char* name;
    std::function<void()> draw;
    int expected_pixels;
  };
  // Lines include both ends, rectangles leave out the end column and row: the line to y 5 has 6
  // pixels, the rectangle from -5,-5 to 3,2 has 3 * 2 = 6. The text cases use background colour 2,
  // so whole cells count whatever the glyph: AB at -4,-4 shows 4 * 4 pixels of A and 8 * 4 of B.
  // The long line starts 1000 cells left of the page, which puts its final B at x 0 and gives 64.
  const Case cases[] = {
      {"pix left of the page", [&] { x_put_pix(-1, 0, p, 1); }, 0},
      {"pix right of the page", [&] { x_put_pix(320, 0, p, 1); }, 0},
      {"pix above the page", [&] { x_put_pix(0, -1, p, 1); }, 0},
      {"pix below the page", [&] { x_put_pix(0, 240, p, 1); }, 0},
      {"pix at INT_MIN", [&] { x_put_pix(INT_MIN, INT_MIN, p, 1); }, 0},
      {"pix at the far corner", [&] { x_put_pix(319, 239, p, 1); }, 1},
      {"line across row 5", [&] { x_line(-1000, 5, 1000, 5, 1, p); }, 320},
      {"line down column 7", [&] { x_line(7, -40000, 7, 40000, 1, p); }, 240},
      {"line from INT_MIN to INT_MAX", [&] { x_line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, p); }, 240},
      {"line past the right edge", [&] { x_line(310, 100, 32767, 100, 1, p); }, 10},
      {"line wholly below the page", [&] { x_line(-32768, 240, 32767, 32767, 1, p); }, 0},
      {"line wholly left of the page", [&] { x_line(-1, -32768, -1, 32767, 1, p); }, 0},
      {"line along the last row, reversed", [&] { x_line(INT_MAX, 239, INT_MIN, 239, 1, p); }, 320},
      {"line down the last column from above", [&] { x_line(319, INT_MIN, 319, 5, 1, p); }, 6},
      {"line wholly right of the page", [&] { x_line(320, 0, 320, 239, 1, p); }, 0},
      {"line wholly above the page", [&] { x_line(0, -1, 319, -1, 1, p); }, 0},
      {"rect over everything", [&] { x_rect_fill(INT_MIN, INT_MIN, INT_MAX, INT_MAX, p, 1); }, kPageSize},
      {"rect over the top-left corner", [&] { x_rect_fill(-5, -5, 3, 2, p, 1); }, 6},
      {"rect over the bottom-right corner", [&] { x_rect_fill(318, 237, 400, 400, p, 1); }, 6},
      {"rect wholly right of the page", [&] { x_rect_fill(320, 0, INT_MAX, 240, p, 1); }, 0},
      {"rect reversed", [&] { x_rect_fill(100, 100, 50, 50, p, 1); }, 0},
      // Diagonal edge (left, inclusive) from corner to corner: x >= y on every row.
      {"triangle of INT corners",
       [&] { x_triangle(INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MAX, 1, p); },
       240 * 320 - 239 * 240 / 2},
      {"triangle wholly above the page", [&] { x_triangle(-32768, -32768, 32767, -32768, 0, -1, 1, p); }, 0},
      {"triangle wholly below the page", [&] { x_triangle(-32768, 240, 32767, 240, 0, 32767, 1, p); }, 0},
      // Row 120 runs from x 100 off the right edge, row 121 from off the left edge to x 97.
      {"sliver leaving right and coming back left",
       [&] { x_triangle(36100, 0, 36700, 0, -35900, 240, 1, p); }, 220 + 98},
      {"triangle over the page", [&] { x_triangle(-32768, -32768, 32767, 0, 0, 32767, 1, p); }, kPageSize},
      {"text over the top-left corner", [&] { x_bgprintf(-4, -4, p, 1, 2, "AB"); }, 4 * 4 + 8 * 4},
      {"text over the bottom-right corner", [&] { x_bgprintf(316, 236, p, 1, 2, "AB"); }, 4 * 4},
      {"text starting far left", [&] { x_bgprintf(-8 * 1000, 0, p, 1, 2, "%s", long_line.c_str()); }, 64},
      {"text at INT_MIN", [&] { x_bgprintf(INT_MIN, INT_MIN, p, 1, 2, "%s", long_line.c_str()); }, 0},
      {"text at INT_MAX", [&] { x_bgprintf(INT_MAX - 3, 100, p, 1, 2, "ABC"); }, 0},
      {"text just below the page", [&] { x_bgprintf(0, 240, p, 1, 2, "ABC"); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty page 0, so the count belongs to its own call.
    Clear(kPage0Offs);
    c.draw();
    EXPECT_TRUE(GuardsIntact());
    // A write past an edge can leave the count on page 0 right, so the other page and the guard
    // bytes are looked at as well.
    EXPECT_EQ(CountNonZero(kPage1Offs), 0);
    if (c.expected_pixels >= 0) {
      EXPECT_EQ(CountNonZero(kPage0Offs), c.expected_pixels);
    }
  }
}

TEST_F(PlatformKit, ClippedTextShowsTheVisiblePartOfItsGlyphs) {
  x_printf(-4, -3, kPage0Offs, 9, "A");
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 4; x++) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      // The page's corner pixel 0,0 is column 4, row 3 of the glyph; the 4 by 5 pixels left of the
      // cell are compared one by one.
      EXPECT_EQ(Pix(kPage0Offs, x, y), GlyphBit('A', x + 4, y + 3) ? 9 : 0);
    }
  EXPECT_EQ(Pix(kPage0Offs, 4, 0), 0);
}

TEST_F(PlatformKit, OffsetsThatNameNoPageDoNothing) {
  // An offset must be exactly the start of a page: one byte past a start is refused as much as one
  // far outside memory.
  const unsigned bad[] = {1, kPage1Offs + 1, 2 * kPageSize, 0xFFFFFFFFu};
  for (unsigned offs : bad) {
    SCOPED_TRACE(offs);
    x_put_pix(5, 5, offs, 3);
    x_line(0, 0, 319, 239, 3, offs);
    x_rect_fill(0, 0, 320, 240, offs, 3);
    x_triangle(0, 0, 319, 0, 0, 239, 3, offs);
    x_printf(0, 0, offs, 3, "X");
    x_bgprintf(0, 0, offs, 3, 4, "X");
    EXPECT_EQ(x_get_pix(5, 5, offs), 0);
  }
  // Counting reads the pages, so a triangle wrongly taken and held back would show up here too.
  EXPECT_EQ(CountNonZero(kPage0Offs), 0);
  EXPECT_EQ(CountNonZero(kPage1Offs), 0);
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(PlatformKit, ColourIsStoredAsItsLowByte) {
  struct Case {
    int color;
    int stored;
  };
  // 256 becomes 0 and is stored as such, not skipped: the pixel held 0xFF from the case before.
  const Case cases[] = {{0x1FF, 0xFF}, {-1, 0xFF}, {256, 0}, {0x12345, 0x45}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.color);
    x_put_pix(3, 4, kPage0Offs, c.color);
    EXPECT_EQ(x_get_pix(3, 4, kPage0Offs), c.stored);
    // A rectangle of one pixel, since the end column and row are left out.
    x_rect_fill(10, 10, 11, 11, kPage0Offs, c.color);
    EXPECT_EQ(x_get_pix(10, 10, kPage0Offs), c.stored);
  }
  // Reading outside the page gives 0.
  EXPECT_EQ(x_get_pix(-1, 0, kPage0Offs), 0);
  EXPECT_EQ(x_get_pix(0, 240, kPage0Offs), 0);
}

TEST_F(PlatformKit, LinesIncludeBothEndsAndStayWithinHalfAPixel) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;
  };
  const Case cases[] = {
      {"a point", 50, 60, 50, 60},  {"shallow", 10, 10, 20, 13},      {"steep", 100, 5, 97, 200},
      {"diagonal", 0, 239, 239, 0}, {"horizontal", 0, 230, 319, 230}, {"vertical", 116, 79, 116, 87},
      {"tie points", 0, 0, 4, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clear(kPage0Offs);
    x_line(c.x0, c.y0, c.x1, c.y1, 7, kPage0Offs);
    const auto forward = Snapshot(kPage0Offs);
    EXPECT_EQ(Pix(kPage0Offs, c.x0, c.y0), 7);
    EXPECT_EQ(Pix(kPage0Offs, c.x1, c.y1), 7);
    // One pixel per step of the longer axis, each within half a pixel of the ideal line.
    const int dx = c.x1 - c.x0, dy = c.y1 - c.y0;
    const bool x_major = std::abs(dx) >= std::abs(dy);
    // The shallow line from 10,10 to 20,13 must have 10 + 1 = 11 pixels. With the half-pixel bound
    // below, that rules out both gaps and doubled steps.
    EXPECT_EQ(CountNonZero(kPage0Offs), std::max(std::abs(dx), std::abs(dy)) + 1);
    for (int y = 0; y < kPageHeight; y++)
      for (int x = 0; x < kPageWidth; x++) {
        if (!Pix(kPage0Offs, x, y)) continue;
        // The test for dx is for the point, where both differences are 0 and x counts as the
        // longer axis. In the other branch dy cannot be 0.
        const double off = x_major ? (dx ? y - (c.y0 + double(dy) * (x - c.x0) / dx) : 0)
                                   : x - (c.x0 + double(dx) * (y - c.y0) / dy);
        EXPECT_LE(std::fabs(off), 0.5) << x << "," << y;
      }
    // Drawn the other way round, the same pixels.
    Clear(kPage0Offs);
    x_line(c.x1, c.y1, c.x0, c.y0, 7, kPage0Offs);
    EXPECT_EQ(Snapshot(kPage0Offs), forward);
  }
}

// A line's minor offset is rounded to the nearest pixel, and an exact half away from the
// end with the smaller major coordinate, whichever end the call names first.
TEST_F(PlatformKit, LineTiesRoundAwayFromTheLowerEnd) {
  struct Pixel {
    int x, y;
  };
  struct Case {
    const char* name;
    int x0, y0, x1, y1;
    std::vector<Pixel> pixels;
  };
  const Case cases[] = {
      {"shallow, rising", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"shallow, named from the right", 5, 5, 1, 3, {{1, 3}, {2, 4}, {3, 4}, {4, 5}, {5, 5}}},
      {"shallow, falling", 0, 4, 4, 2, {{0, 4}, {1, 3}, {2, 3}, {3, 2}, {4, 2}}},
      {"steep", 10, 10, 12, 14, {{10, 10}, {11, 11}, {11, 12}, {12, 13}, {12, 14}}},
      {"one tie in the middle", 0, 0, 6, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clear(kPage0Offs);
    x_line(c.x0, c.y0, c.x1, c.y1, 7, kPage0Offs);
    std::vector<uint8_t> expected(kPageSize, 0);
    for (const Pixel& p : c.pixels) expected[p.y * kPageWidth + p.x] = 7;
    // The whole page is compared, so a stray pixel fails as well as a missing one.
    EXPECT_EQ(Snapshot(kPage0Offs), expected);
  }
}

TEST_F(PlatformKit, RectangleExcludesItsEndColumnAndRow) {
  x_rect_fill(1, 231, 320, 239, kPage0Offs, 5);
  EXPECT_EQ(Pix(kPage0Offs, 0, 231), 0);
  EXPECT_EQ(Pix(kPage0Offs, 1, 231), 5);
  EXPECT_EQ(Pix(kPage0Offs, 319, 238), 5);
  EXPECT_EQ(Pix(kPage0Offs, 319, 239), 0);
  EXPECT_EQ(Pix(kPage0Offs, 1, 230), 0);
  // Columns 1 to 319 and rows 231 to 238.
  EXPECT_EQ(CountNonZero(kPage0Offs), 319 * 8);
}

// Coverage of a polygon drawn as a fan: how often each pixel was written.
std::vector<int> FanCoverage(const std::vector<std::pair<int, int>>& poly, size_t apex) {
  // The page is cleared before each triangle and drawn in colour 1, so adding its bytes adds one
  // per pixel written. Drawing all triangles on one page would hide an overlap. A polygon of 9
  // corners gives 7 triangles; apex picks the corner they share, and the others follow it round,
  // wrapping at the end.
  std::vector<int> count(kPageSize, 0);
  const size_t n = poly.size();
  for (size_t j = 1; j + 1 < n; j++) {
    std::memset(PageMemory(kPage0Offs), 0, kPageSize);
    const auto& a = poly[apex];
    const auto& b = poly[(apex + j) % n];
    const auto& c = poly[(apex + j + 1) % n];
    x_triangle(a.first, a.second, b.first, b.second, c.first, c.second, 1, kPage0Offs);
    for (int i = 0; i < kPageSize; i++) count[i] += PageMemory(kPage0Offs)[i];
  }
  return count;
}

TEST_F(PlatformKit, FanCoversEveryPixelOfAConvexPolygonExactlyOnce) {
  // Clockwise on screen (y down), with slanted, steep, shallow and horizontal edges, and
  // one corner off the page.
  const std::vector<std::pair<int, int>> poly = {{40, 20},   {130, 22}, {200, 60}, {215, 80}, {230, 150},
                                                 {180, 260}, {60, 200}, {17, 120}, {20, 60}};
  const auto coverage = FanCoverage(poly, 0);
  for (int y = 0; y < kPageHeight; y++)
    for (int x = 0; x < kPageWidth; x++) {
      const int n = coverage[y * kPageWidth + x];
      // No pixel may be drawn twice, including those on an edge shared by two triangles.
      ASSERT_LE(n, 1) << "drawn twice at " << x << "," << y;
      // Strictly inside every edge: must be drawn; strictly outside one: must not be.
      bool inside = true, outside = false;
      for (size_t i = 0; i < poly.size(); i++) {
        const auto& a = poly[i];
        const auto& b = poly[(i + 1) % poly.size()];
        // With y growing downwards and the corners clockwise, the cross product is positive
        // inside. For the edge 40,20 to 130,22 and the point 100,100 it is 90 * 80 - 2 * 60 =
        // 7080.
        const long cross =
            long(b.first - a.first) * (y - a.second) - long(b.second - a.second) * (x - a.first);
        // A product of 0 means the pixel lies on the line through an edge: such a pixel may count
        // as neither inside nor outside and is then held only to the limit of one and to the
        // comparison of the two fans.
        inside = inside && cross > 0;
        outside = outside || cross < 0;
      }
      if (inside) {
        ASSERT_EQ(n, 1) << "gap at " << x << "," << y;
      }
      if (outside) {
        ASSERT_EQ(n, 0) << "outside at " << x << "," << y;
      }
    }
  // The pixels on the edges follow one rule, so any other fan covers the same pixels.
  EXPECT_EQ(FanCoverage(poly, 4), coverage);
  EXPECT_TRUE(GuardsIntact());
}

// Corners for fans of every kind, from a fixed seed.
class FanCorners {
 public:
  using Corners = std::vector<std::pair<int, int>>;

  // The convex hull of random points, so exactly convex, then some corners repeated,
  // straight runs through added midpoints, a random start corner and either turning way.
  Corners Convex(int scale) {
    // The seed is fixed and the draws within braces run from left to right, so a run repeats the
    // same corners. Adding or moving a draw changes every shape after it.
    Corners points;
    const int count = 3 + Below(30);
    const int cx = Offset(scale), cy = Offset(scale);
    // On a coarse grid, many edges lie flat, upright or in line.
    const int grid = Below(3) == 0 ? std::max(1, scale / 4) : 1;
    // With scale 400 the coarse grid is 100, and an offset of -250 becomes -200 because the
    // division cuts towards zero. The sum is taken in 64 bits and clamped, as centre and offset
    // together can leave the int range.
    for (int i = 0; i < count; i++)
      points.push_back({Clamp(i64(cx) + i64(Offset(scale)) / grid * grid),
                        Clamp(i64(cy) + i64(Offset(scale)) / grid * grid)});
    Corners hull = Hull(points);
    Corners out;
    for (size_t i = 0; i < hull.size(); i++) {
      const auto a = hull[i], b = hull[(i + 1) % hull.size()];
      out.push_back(a);
      // A repeated corner gives an edge of length zero.
      if (Below(6) == 0) out.push_back(a);
      // A midpoint goes in only when both sums are even, so that it lies exactly on the edge: 10,4
      // and 20,8 give 15,6. A rounded midpoint could dent the outline and it would no longer be
      // convex.
      const i64 sx = i64(a.first) + b.first, sy = i64(a.second) + b.second;
      if (Below(3) == 0 && sx % 2 == 0 && sy % 2 == 0)
        out.push_back({static_cast<int>(sx / 2), static_cast<int>(sy / 2)});
    }
    // The fan starts from the first corner, so turning the list changes which triangles make it
    // up. The list cannot be empty here: at least three points went in, and the hull keeps at
    // least one.
    std::rotate(out.begin(), out.begin() + Below(static_cast<int>(out.size())), out.end());
    if (Below(2)) std::reverse(out.begin(), out.end());
    return out;
  }
  // Corners anywhere: concave and self-crossing outlines.
  Corners Random(int scale) {
    Corners out(3 + Below(23));
    const int cx = Offset(scale), cy = Offset(scale);
    for (auto& p : out) p = {Clamp(i64(cx) + Offset(scale)), Clamp(i64(cy) + Offset(scale))};
    return out;
  }
  // A regular star {n/k}: every turn the same way, yet it winds k times.
  Corners Star(int scale) {
    // Corners are k steps of a circle cut in n. Where k and n share a factor the corners repeat:
    // with n 6 and k 2 the star is one triangle run round twice. With k 1 it is a plain polygon.
    const int n = 5 + Below(20);
    int k = 1 + Below(n / 2);
    const double r = 1 + Below(scale), cx = Offset(scale), cy = Offset(scale);
    Corners out;
    for (int i = 0; i < n; i++) {
      const double a = 2 * M_PI * i * k / n + 0.1;
      out.push_back({Clamp(std::llround(cx + r * std::cos(a))), Clamp(std::llround(cy + r * std::sin(a)))});
    }
    return out;
  }
  // An ellipse, often a thin one, its corners rounded to whole pixels as the projection
  // rounds a disc seen nearly edge on: convex but for dents of a pixel.
  Corners RoundedEllipse(int scale) {
    const int n = 5 + Below(21);
    // The second radius is drawn below an upper bound that is itself random, which favours small
    // values and so thin ellipses.
    const double rx = 1 + Below(scale), ry = 1 + Below(1 + Below(scale)), tilt = Below(360) * M_PI / 180;
    const double cx = Offset(scale), cy = Offset(scale), start = Below(360) * M_PI / 180;
    const int dir = Below(2) ? 1 : -1;
    Corners out;
    for (int i = 0; i < n; i++) {
      const double a = start + dir * 2 * M_PI * i / n;
      const double ex = rx * std::cos(a), ey = ry * std::sin(a);
      // The point is turned by the tilt, moved to the centre and then rounded. Rounding to long
      // long before clamping matters at the largest scale, where centre plus radius exceeds int.
      out.push_back({Clamp(std::llround(cx + ex * std::cos(tilt) - ey * std::sin(tilt))),
                     Clamp(std::llround(cy + ex * std::sin(tilt) + ey * std::cos(tilt)))});
    }
    return out;
  }
  // Every corner on one line, or doubling back along it.
  Corners Flat(int scale) {
    // Both steps can come out as 0, which puts the corners on a single point. The list can also
    // have just two corners, too few for a triangle.
    const int x = Offset(scale), y = Offset(scale), dx = Offset(8), dy = Offset(8);
    Corners out(2 + Below(6));
    for (auto& p : out) {
      const int t = Offset(scale / 8 + 1);
      p = {Clamp(x + i64(t) * dx), Clamp(y + i64(t) * dy)};
    }
    return out;
  }
  // Gives 0 to n - 1; n must be above 0, as it is the divisor.
  int Below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

 private:
  using i64 = long long;
  static int Clamp(i64 v) { return static_cast<int>(std::clamp<i64>(v, INT_MIN, INT_MAX)); }
  // Gives -scale to scale, both included: scale 5 takes the remainder by 11, 0 to 10, and
  // subtracts 5. The factor is unsigned 64-bit because twice INT_MAX does not fit an int.
  int Offset(int scale) { return static_cast<int>(static_cast<i64>(rng_() % (2ull * scale + 1)) - scale); }
  static Corners Hull(Corners p) {  // monotone chain, collinear points left out
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    // Fewer than three distinct points are returned as they are; the loops below need no special
    // case for them.
    if (p.size() < 3) return p;
    auto cross = [](auto o, auto a, auto b) {
      // Coordinate differences reach almost 2^32, so their products can exceed 64 signed bits;
      // hence the 128-bit type.
      return __int128(i64(a.first) - o.first) * (i64(b.second) - o.second) -
             __int128(i64(a.second) - o.second) * (i64(b.first) - o.first);
    };
    // The sorted points are walked forwards for one chain and backwards for the other, dropping a
    // point when the turn there is straight or the wrong way. Twice the point count is room enough
    // for both.
    Corners h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); i++) {
      while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) k--;
      h[k++] = p[i];
    }
    // The start value of t keeps the way back from removing points of the finished first chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; i--) {
      while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) k--;
      h[k++] = p[i - 1];
    }
    // The walk back ends on the point it began with, so the last entry is a repeat and is cut.
    // Points all on one line leave just their two ends.
    h.resize(k - 1);
    return h;
  }
  std::mt19937_64 rng_{20261222};
};

// x_fan writes exactly the pixels of its triangles, whatever the corners.
TEST_F(PlatformKit, FanWritesExactlyThePixelsOfItsTriangles) {
  FanCorners corners;
  // The 256 spare bytes let each round start the picture at another offset. As 7 is odd, k * 7
  // runs through all 256 byte values, so a pixel sees a different background from round to round
  // and cannot match the fan's colour every time.
  std::vector<uint8_t> background(kPageSize + 256);
  for (size_t k = 0; k < background.size(); k++) background[k] = static_cast<uint8_t>(k * 7);
  // Tiny, on the page, around it, the editor's 16-bit range and the whole int range.
  const int scales[] = {5, 150, 400, 32767, INT_MAX};
  for (int i = 0; i < 20000; i++) {
    const int scale = scales[corners.Below(5)];
    const int kind = corners.Below(5);
    const FanCorners::Corners poly = kind == 0   ? corners.Random(scale)
                                     : kind == 1 ? corners.Star(scale)
                                     : kind == 2 ? corners.Flat(scale)
                                     : kind == 3 ? corners.Convex(scale)
                                                 : corners.RoundedEllipse(scale);
    std::vector<int> xs, ys;
    for (const auto& p : poly) xs.push_back(p.first), ys.push_back(p.second);
    const int n = static_cast<int>(poly.size());
    // Colours run from 1 to 255.
    const int color = 1 + i % 255;
    // Both pages start from the same picture, so pixels left alone must stay as they were.
    std::memcpy(Page(kPage0Offs), background.data() + i % 256, kPageSize);
    std::memcpy(Page(kPage1Offs), background.data() + i % 256, kPageSize);
    x_fan(xs.data(), ys.data(), n, color, kPage0Offs);
    // The reference is a separate triangle for each pair of neighbouring corners after the first.
    // With two corners the loop does not run, and x_fan must leave the page alone as well.
    for (int j = 0; j + 2 < n; j++)
      x_triangle(xs[0], ys[0], xs[j + 1], ys[j + 1], xs[j + 2], ys[j + 2], color, kPage1Offs);
    if (std::memcmp(Page(kPage0Offs), Page(kPage1Offs), kPageSize) != 0 || !GuardsIntact()) {
      // A failure lists the corners, so the one shape can be drawn again without the 20,000
      // rounds.
      std::string shown;
      for (const auto& p : poly)
        shown += " (" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
      FAIL() << "fan " << i << " of kind " << kind << " differs:" << shown;
    }
  }
}

// Triangles and fans are written only when the page is looked at or drawn on otherwise. A
// run of calls of every kind, on both pages, must leave what the same calls leave when each
// one is written at once (a read after every call), overlaps and all.
TEST_F(PlatformKit, HeldShapesLeaveWhatDrawingOneByOneLeaves) {
  FanCorners corners;
  struct Call {
    int kind;  // 0 fan, 1 triangle, 2 line, 3 rectangle, 4 pixel, 5 text
    std::vector<int> xs, ys;
    int color;
    unsigned page;
  };
  auto make_call = [&](int scale) {
    Call c;
    // 0 to 4 make a fan and 5 or 6 a triangle, so seven calls in ten are shapes the kit may hold
    // back, and runs of them build up between the calls that draw at once.
    const int kind = corners.Below(10);
    c.kind = kind < 5 ? 0 : kind < 7 ? 1 : kind - 5;
    const int shape = corners.Below(3);
    const FanCorners::Corners poly = shape == 0   ? corners.RoundedEllipse(scale)
                                     : shape == 1 ? corners.Convex(scale)
                                                  : corners.Random(scale);
    // The corners are shifted so that they scatter round the middle of the page, 160,120. A hull
    // can come out with one or two corners; the first is then repeated, since a triangle call
    // reads three.
    for (const auto& p : poly) c.xs.push_back(p.first + 160), c.ys.push_back(p.second + 120);
    while (c.xs.size() < 3) c.xs.push_back(c.xs[0]), c.ys.push_back(c.ys[0]);
    c.color = corners.Below(256);
    // One call in eight goes to the other page, so held shapes meet a change of page in mid-run.
    c.page = corners.Below(8) == 0 ? kPage1Offs : kPage0Offs;
    return c;
  };
  auto run = [](const Call& c) {
    const int* x = c.xs.data();
    const int* y = c.ys.data();
    switch (c.kind) {
      case 0: x_fan(x, y, static_cast<int>(c.xs.size()), c.color, c.page); break;
      case 1: x_triangle(x[0], y[0], x[1], y[1], x[2], y[2], c.color, c.page); break;
      case 2: x_line(x[0], y[0], x[1], y[1], c.color, c.page); break;
      case 3: x_rect_fill(x[0], y[0], x[1], y[1], c.page, c.color); break;
      case 4: x_put_pix(x[0], y[0], c.page, c.color); break;
      default: x_printf(x[0], y[0], c.page, c.color, "K%d", c.color); break;
    }
  };
  // Rounds of a few calls up to more than the kit holds back at once (1024 shapes).
  const int lengths[] = {2, 5, 40, 300, 1500};
  // Lengths repeat every 5 rounds and scales every 3, so 60 rounds go through the 15 pairs four
  // times.
  for (int round = 0; round < 60; round++) {
    const int length = lengths[round % 5];
    const int scale = round % 3 == 0 ? 400 : round % 3 == 1 ? 150 : 40;
    std::vector<Call> calls;
    for (int i = 0; i < length; i++) calls.push_back(make_call(scale));
    Clear(kPage0Offs);
    Clear(kPage1Offs);
    for (const Call& c : calls) run(c);
    // The first look at the pages in this run, apart from what the calls do themselves. Page 0 is
    // copied before page 1, and neither copy may depend on that.
    const auto held0 = Snapshot(kPage0Offs), held1 = Snapshot(kPage1Offs);
    Clear(kPage0Offs);
    Clear(kPage1Offs);
    for (const Call& c : calls) {
      run(c);
      // The value read is of no interest; the read makes the kit write the shape it has just
      // taken, so nothing is left to be held with the next call.
      x_get_pix(0, 0, c.page);
    }
    ASSERT_EQ(held0, Snapshot(kPage0Offs)) << "round " << round;
    ASSERT_EQ(held1, Snapshot(kPage1Offs)) << "round " << round;
    ASSERT_TRUE(GuardsIntact());
  }
}

TEST_F(PlatformKit, HeldShapesOfMoreCornersThanTheKitHoldsAreDrawnInTheirPlace) {
  // A circle of 20,000 corners over a triangle held before it, and a triangle held after it.
  std::vector<int> xs, ys;
  // Many neighbouring corners round to the same pixel, so the fan is full of repeated corners as
  // well as being long.
  for (int i = 0; i < 20000; i++) {
    xs.push_back(static_cast<int>(std::lround(160 + 100 * std::cos(2 * M_PI * i / 20000))));
    ys.push_back(static_cast<int>(std::lround(120 + 100 * std::sin(2 * M_PI * i / 20000))));
  }
  x_triangle(0, 0, 319, 0, 0, 239, 1, kPage0Offs);
  // The big fan must not overtake the triangle held before it, nor be painted after the one that
  // follows.
  x_fan(xs.data(), ys.data(), static_cast<int>(xs.size()), 2, kPage0Offs);
  x_triangle(150, 110, 170, 110, 160, 130, 3, kPage0Offs);
  EXPECT_EQ(Pix(kPage0Offs, 5, 5), 1);
  EXPECT_EQ(Pix(kPage0Offs, 120, 120), 2);
  EXPECT_EQ(Pix(kPage0Offs, 100, 60), 2);  // inside both the first triangle and the circle
  // Inside the circle and the last triangle, so 3 shows that the later shape lies on top.
  EXPECT_EQ(Pix(kPage0Offs, 160, 115), 3);
  EXPECT_EQ(Pix(kPage0Offs, 300, 230), 0);
}

TEST_F(PlatformKit, AResetForgetsHeldShapes) {
  x_triangle(0, 0, 319, 0, 0, 239, 7, kPage0Offs);
  ResetMachine();
  // The count reads the page: a triangle still held after the reset would be written onto the
  // cleared page now.
  EXPECT_EQ(CountNonZero(kPage0Offs), 0);
  EXPECT_TRUE(GuardsIntact());
}

// A shape moved partly off the page keeps, on the page, exactly the pixels it had there.
TEST_F(PlatformKit, ClippedShapesKeepThePixelsTheyHadOnThePage) {
  struct Shape {
    const char* name;
    std::function<void(int sx, int sy)> draw;
  };
  // At shift 0,0 the shapes lie wholly on the page, so the first picture holds all their pixels
  // and can serve as the model for each shift.
  const Shape shapes[] = {
      {"triangle",
       [](int sx, int sy) {
         x_triangle(30 + sx, 10 + sy, 300 + sx, 57 + sy, 101 + sx, 230 + sy, 1, kPage0Offs);
       }},
      {"shallow line", [](int sx, int sy) { x_line(3 + sx, 10 + sy, 310 + sx, 97 + sy, 1, kPage0Offs); }},
      {"steep line", [](int sx, int sy) { x_line(200 + sx, 2 + sy, 131 + sx, 237 + sy, 1, kPage0Offs); }},
      {"text", [](int sx, int sy) { x_printf(5 + sx, 9 + sy, kPage0Offs, 1, "KOB %d", 10); }},
  };
  const int shifts[][2] = {{0, -100}, {-150, -61}, {101, 117}, {-250, 0}, {0, 231}, {-37, -5}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    Clear(kPage0Offs);
    shape.draw(0, 0);
    const auto whole = Snapshot(kPage0Offs);
    for (const auto& s : shifts) {
      SCOPED_TRACE(std::to_string(s[0]) + "," + std::to_string(s[1]));
      Clear(kPage0Offs);
      shape.draw(s[0], s[1]);
      for (int y = 0; y < kPageHeight; y++)
        for (int x = 0; x < kPageWidth; x++) {
          // Steps back to where the pixel was before the shift: with -150,-61 the page's corner is
          // compared with 150,61 of the whole picture. Clipping that moved an end to the page edge
          // and began the rounding anew there would shift pixels of the slanted edges.
          const int ox = x - s[0], oy = y - s[1];
          const bool had =
              ox >= 0 && ox < kPageWidth && oy >= 0 && oy < kPageHeight && whole[oy * kPageWidth + ox];
          ASSERT_EQ(Pix(kPage0Offs, x, y) != 0, had) << x << "," << y;
        }
      EXPECT_TRUE(GuardsIntact());
    }
  }
}

// The two triangles share the diagonal from 10,20 to 50,60. Together they must give the
// rectangle's 40 * 40 pixels, which means that the left column and top row are drawn and column 50
// and row 60 are not.
TEST_F(PlatformKit, TwoTrianglesFillARectangleLikeTheRectangleFill) {
  x_rect_fill(10, 20, 50, 60, kPage1Offs, 1);
  x_triangle(10, 20, 50, 20, 50, 60, 1, kPage0Offs);
  x_triangle(10, 20, 50, 60, 10, 60, 1, kPage0Offs);
  EXPECT_EQ(Snapshot(kPage0Offs), Snapshot(kPage1Offs));
}

TEST_F(PlatformKit, TriangleDoesNotDependOnTheOrderOfItsCorners) {
  // One corner lies left of the page and one below it, so the orders are compared with clipping at
  // work.
  const int v[3][2] = {{-20, 7}, {301, 90}, {77, 250}};
  // The six orders include both turning ways, so the kit may not rely on clockwise corners.
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  x_triangle(v[0][0], v[0][1], v[1][0], v[1][1], v[2][0], v[2][1], 1, kPage1Offs);
  // Makes sure there is something to compare: two empty pages would be equal too.
  EXPECT_GT(CountNonZero(kPage1Offs), 10000);
  for (const auto& o : orders) {
    SCOPED_TRACE(std::to_string(o[0]) + std::to_string(o[1]) + std::to_string(o[2]));
    Clear(kPage0Offs);
    x_triangle(v[o[0]][0], v[o[0]][1], v[o[1]][0], v[o[1]][1], v[o[2]][0], v[o[2]][1], 1, kPage0Offs);
    EXPECT_EQ(Snapshot(kPage0Offs), Snapshot(kPage1Offs));
  }
}

TEST_F(PlatformKit, TextDrawsGlyphPixelsAndOnlyBgprintfFillsTheCells) {
  struct Case {
    const char* name;
    bool with_background;
  };
  for (const auto& c : {Case{"x_printf", false}, Case{"x_bgprintf", true}}) {
    SCOPED_TRACE(c.name);
    // A page of colour 7 shows what is left alone: x_printf must keep the 7 between the glyph's
    // pixels, x_bgprintf must replace it by 0.
    x_rect_fill(0, 0, 320, 240, kPage0Offs, 7);
    if (c.with_background) x_bgprintf(8, 16, kPage0Offs, 15, 0, "%3i", 42);
    else x_printf(8, 16, kPage0Offs, 15, "%3i", 42);
    // Width 3 pads 42 with a space in front. That first cell has no glyph pixels, so it shows the
    // background fill alone.
    const char* shown = " 42";
    for (int i = 0; i < 3; i++)
      for (int row = 0; row < 8; row++)
        for (int col = 0; col < 8; col++) {
          const int expected = GlyphBit(shown[i], col, row) ? 15 : (c.with_background ? 0 : 7);
          ASSERT_EQ(Pix(kPage0Offs, 8 + 8 * i + col, 16 + row), expected) << i << " " << col << "," << row;
        }
    EXPECT_EQ(Pix(kPage0Offs, 32, 16), 7);  // the cell after the text
    EXPECT_EQ(Pix(kPage0Offs, 8, 24), 7);   // the row under it
  }
}

// Text at every kind of position, across each edge and corner of the page, changes
// exactly the pixels a glyph-by-glyph model says, on a page that is not blank.
TEST_F(PlatformKit, TextWritesExactlyItsGlyphPixelsWhereverItStands) {
  const char text[] = "Ag \xdb\x01~";  // with a full block and an empty cell
  // Without the terminator there are 6 characters, 48 pixels wide.
  const int len = static_cast<int>(sizeof text) - 1;
  // -8 * len puts the text just off the left edge, ending at x -1; 271 still fits, ending at 318;
  // 275 loses its last 3 columns, and 320 is off the page again.
  const int xs[] = {-8 * len, -8 * len + 3, -13, -8,  -5,  -1,  0,   1,   2,  7,
                    150,      268,          270, 271, 275, 312, 313, 319, 320};
  // 232 is the last row where a glyph fits whole, covering rows 232 to 239; -8 and 240 are wholly
  // outside.
  const int ys[] = {-8, -7, -3, -1, 0, 1, 100, 231, 232, 233, 236, 239, 240};
  for (bool with_background : {false, true})
    for (int x : xs)
      for (int y : ys) {
        SCOPED_TRACE(std::string(with_background ? "x_bgprintf" : "x_printf") + " at " + std::to_string(x) +
                     "," + std::to_string(y));
        // The pattern is laid down afresh for each position, so leftovers of the text before
        // cannot pass for this one.
        for (int k = 0; k < kPageSize; k++) Page(kPage0Offs)[k] = static_cast<uint8_t>(k * 13);
        std::vector<uint8_t> expected = Snapshot(kPage0Offs);
        // The model goes by single pixels and skips those off the page, with no clipping of whole
        // cells that could repeat a mistake of the kit.
        for (int i = 0; i < len; i++)
          for (int row = 0; row < 8; row++)
            for (int col = 0; col < 8; col++) {
              const int px = x + 8 * i + col, py = y + row;
              if (px < 0 || px >= kPageWidth || py < 0 || py >= kPageHeight) continue;
              if (GlyphBit(static_cast<uint8_t>(text[i]), col, row)) expected[py * kPageWidth + px] = 9;
              else if (with_background) expected[py * kPageWidth + px] = 4;
            }
        if (with_background) x_bgprintf(x, y, kPage0Offs, 9, 4, "%s", text);
        else x_printf(x, y, kPage0Offs, 9, "%s", text);
        // Comparing inside ASSERT_TRUE keeps a failure from printing both pages in full.
        ASSERT_TRUE(Snapshot(kPage0Offs) == expected);
        ASSERT_TRUE(GuardsIntact());
      }
}

TEST(PlatformFont, GlyphsComeFromTheConsoleFonts) {
  // A character is blank when its eight rows are 0. The space must be, and the printable
  // characters from ! to ~ must not, so a shifted or empty table is noticed.
  auto blank8 = [](uint8_t ch) {
    for (uint8_t row : kFont8x8[ch])
      if (row) return false;
    return true;
  };
  EXPECT_TRUE(blank8(' '));
  for (int ch = '!'; ch <= '~'; ch++) EXPECT_FALSE(blank8(static_cast<uint8_t>(ch))) << ch;
  for (int row = 0; row < 8; row++) EXPECT_EQ(kFont8x8[0xDB][row], 0xFF);  // full block
  for (int row = 0; row < 16; row++) EXPECT_EQ(kFont8x16[0xDB][row], 0xFF);
  EXPECT_NE(std::memcmp(kFont8x16['A'], kFont8x16['B'], 16), 0);
}

TEST_F(PlatformKit, PaletteLoadKeepsSixBitsAndStaysInTheTable) {
  unsigned char table[30];
  // The bytes run from 0x40 to 0x5D, so bit 6 is set in all of them and has to be dropped: 0x43 is
  // stored as 3.
  for (int i = 0; i < 30; i++) table[i] = static_cast<unsigned char>(0x40 + i);  // top bits set
  x_put_pal_raw(table, 10, 250);                                                 // runs past entry 255
  // Of the ten entries given, six fit, 250 to 255; the other four must go nowhere.
  for (int k = 0; k < 6; k++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(machine.palette[3 * (250 + k) + c], (0x40 + 3 * k + c) & 63);
  EXPECT_EQ(machine.mode, VideoMode::Graphics);  // what follows the table is untouched
  const uint8_t before[3] = {machine.palette[0], machine.palette[1], machine.palette[2]};
  x_put_pal_raw(table, 2, -1);  // entry -1 left out, entry 0 loaded
  // Entry 0 takes the second triple of the table, which begins with 0x43: leaving out entry -1
  // must also step over its three bytes.
  EXPECT_EQ(machine.palette[0], (0x40 + 3) & 63);
  EXPECT_NE(machine.palette[0], before[0]);
  // A start past the last entry, a negative count and a null table change nothing.
  x_put_pal_raw(table, 5, 256);
  x_put_pal_raw(table, -3, 0);
  x_put_pal_raw(nullptr, 256, 0);
  EXPECT_EQ(machine.palette[0], (0x40 + 3) & 63);
}

TEST_F(PlatformKit, SetModeRestoresTheAdapterPaletteAndClearsBothPages) {
  // The palette is made white and both pages are painted first, so the checks below cannot pass
  // just because SetUp had already set the mode.
  unsigned char white[768];
  std::memset(white, 63, sizeof white);
  x_put_pal_raw(white, 256, 0);
  x_rect_fill(0, 0, 320, 240, kPage0Offs, 9);
  x_rect_fill(0, 0, 320, 240, kPage1Offs, 9);
  x_set_mode(1, 320);
  EXPECT_EQ(machine.mode, VideoMode::Graphics);
  EXPECT_EQ(CountNonZero(kPage0Offs), 0);
  EXPECT_EQ(CountNonZero(kPage1Offs), 0);
  struct Case {
    int index, r, g, b;
  };
  const Case cases[] = {
      {0, 0, 0, 0},      {1, 0, 0, 42},    {6, 42, 21, 0},   {7, 42, 42, 42},   {9, 21, 21, 63},
      {15, 63, 63, 63},  {16, 0, 0, 0},    {23, 24, 24, 24}, {31, 63, 63, 63},  {32, 0, 0, 63},
      {36, 63, 0, 63},   {40, 63, 0, 0},   {44, 63, 63, 0},  {48, 0, 63, 0},    {52, 0, 63, 63},
      {55, 0, 16, 63},   {56, 31, 31, 63}, {80, 45, 45, 63}, {104, 0, 0, 28},   {128, 14, 14, 28},
      {152, 20, 20, 28}, {176, 0, 0, 16},  {200, 8, 8, 16},  {224, 11, 11, 16}, {247, 11, 12, 16},
      {248, 0, 0, 0},    {255, 0, 0, 0},
  };
  // Entries are three bytes, red, green and blue, with values up to 63.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(machine.palette[3 * c.index + 0], c.r);
    EXPECT_EQ(machine.palette[3 * c.index + 1], c.g);
    EXPECT_EQ(machine.palette[3 * c.index + 2], c.b);
  }
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(PlatformKit, FlipSwapsThePagesAndWaitsForOneRetrace) {
  EXPECT_EQ(VisiblePageOffs, kPage0Offs);
  EXPECT_EQ(HiddenPageOffs, kPage1Offs);
  x_page_flip(0, 0);
  EXPECT_EQ(VisiblePageOffs, kPage1Offs);
  EXPECT_EQ(HiddenPageOffs, kPage0Offs);
  x_page_flip(0, 0);
  EXPECT_EQ(VisiblePageOffs, kPage0Offs);
  EXPECT_EQ(backend.retraces, 2u);
  // Both pages are blank, yet the second flip presents again: changing the page shown counts as a
  // changed picture.
  EXPECT_EQ(backend.presents, 2u);
}

TEST_F(PlatformKit, OnlyDrawingOnTheVisiblePageChangesThePicture) {
  // The flip presents the picture and clears the mark left by setting the mode; without it the
  // check below would fail from the start.
  x_page_flip(0, 0);
  x_rect_fill(0, 0, 320, 240, HiddenPageOffs, 3);
  // A shape held for the hidden page must not set the mark either.
  x_triangle(0, 0, 100, 0, 0, 100, 3, HiddenPageOffs);
  EXPECT_FALSE(machine.picture_changed);
  x_put_pix(1, 1, VisiblePageOffs, 3);
  EXPECT_TRUE(machine.picture_changed);
  // A shape held back for the visible page changes the picture as soon as it is taken.
  machine.picture_changed = false;
  const int xs[] = {0, 50, 0}, ys[] = {0, 0, 50};
  // The mark has to be set when the call is made, not when the pixels are written: a retrace
  // presents only a marked picture, so a held shape would otherwise stay unseen.
  x_fan(xs, ys, 3, 4, VisiblePageOffs);
  EXPECT_TRUE(machine.picture_changed);
}

TEST_F(PlatformKit, TextModeClearsTheScreenAndVideoMemory) {
  x_rect_fill(0, 0, 320, 240, kPage0Offs, 9);
  // A cell, its attribute and the cursor are all moved off their defaults, so each has to be put
  // back.
  machine.text[3][4] = {'Q', 0x1F};
  machine.cursor_x = 40;
  machine.cursor_y = 12;
  x_text_mode();
  EXPECT_EQ(machine.mode, VideoMode::Text);
  EXPECT_EQ(machine.cursor_x, 0);
  EXPECT_EQ(machine.cursor_y, 0);
  EXPECT_EQ(machine.text[3][4].ch, ' ');
  EXPECT_EQ(machine.text[3][4].attr, kTextAttr);
  EXPECT_EQ(CountNonZero(kPage0Offs), 0);
  EXPECT_TRUE(GuardsIntact());
}

}  // namespace
