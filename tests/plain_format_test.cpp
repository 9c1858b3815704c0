// The kit's own formatter must give exactly vsnprintf's characters wherever it takes a
// format, and leave to vsnprintf every format it does not know.
#include "platform/machine/plain_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/dos/xlib.h"
#include "platform/headless/headless.h"
#include "platform/machine/machine.h"

namespace {

enum class Path { kPlain, kLibrary };

// Formats into a buffer of size bytes both ways and checks that the formatter took the path
// expected and, where it took a format, wrote vsnprintf's text.
void Check(Path path, size_t size, const char* format, ...) {
  va_list args, copy;
  va_start(args, format);
  va_copy(copy, args);
  char want[512], got[512];
  const int want_len = std::vsnprintf(want, sizeof want, format, args);
  const int got_len = FormatPlainly(got, size, format, copy);
  va_end(copy);
  va_end(args);
  SCOPED_TRACE(std::string("format \"") + format + "\" into " + std::to_string(size) + " bytes");
  if (path == Path::kLibrary) {
    EXPECT_EQ(got_len, -1);
    return;
  }
  ASSERT_EQ(got_len, want_len);
  EXPECT_STREQ(got, want);
}

TEST(PlainFormat, GivesTheLibrarysTextForTheFormatsItTakes) {
  const size_t kRoom = 256;
  // The program's own lines.
  Check(Path::kPlain, kRoom, "Angle RT Coord  Polygons:%3i Cur:%3i", 7, 123);
  Check(Path::kPlain, kRoom, "X=%3i X%1i X=%4i Dots    :%3i Cur:%3i", -45, 1, -1234, 40, 0);
  Check(Path::kPlain, kRoom, "Y=%3i Y%1i Y=%4i", 359, -1, 99999);
  Check(Path::kPlain, kRoom, "%s", "Polygon Workshop");
  Check(Path::kPlain, kRoom, "presents");
  Check(Path::kPlain, kRoom, "Vertex #%3i : ", 12);
  Check(Path::kPlain, kRoom, "%2i=", 5);
  Check(Path::kPlain, kRoom, "%i", 0);
  // Edges of the numbers and widths.
  Check(Path::kPlain, kRoom, "%d|%i|%d", INT_MIN, INT_MAX, -1);
  Check(Path::kPlain, kRoom, "[%1i][%12d][%11i]", -7, INT_MIN, INT_MIN);
  Check(Path::kPlain, kRoom, "[%5s][%2s][%s]", "ab", "abcd", "");
  Check(Path::kPlain, kRoom, "100%% %%%i%%", 3);
  Check(Path::kPlain, kRoom, "");
  Check(Path::kPlain, kRoom, "%200i", 1);
  // Exactly filling the buffer, the end included.
  Check(Path::kPlain, 4, "%3i", 42);
  Check(Path::kPlain, 4, "abc");
}

TEST(PlainFormat, LeavesEveryOtherFormatToTheLibrary) {
  const size_t kRoom = 256;
  Check(Path::kLibrary, kRoom, "%05i", 42);   // a flag
  Check(Path::kLibrary, kRoom, "%-4i|", 42);  // another flag
  Check(Path::kLibrary, kRoom, "%+i", 42);
  Check(Path::kLibrary, kRoom, "% i", 42);
  Check(Path::kLibrary, kRoom, "%.3i", 42);  // a precision
  Check(Path::kLibrary, kRoom, "%.2s", "abc");
  Check(Path::kLibrary, kRoom, "%*i", 4, 42);  // a width from the arguments
  Check(Path::kLibrary, kRoom, "%ld", 42L);    // a length
  Check(Path::kLibrary, kRoom, "%x %u %c", 255, 3u, 'k');
  Check(Path::kLibrary, kRoom, "%f", 1.5);
  Check(Path::kLibrary, kRoom, "%s", static_cast<const char*>(nullptr));
  Check(Path::kLibrary, kRoom, "ends in %");
  Check(Path::kLibrary, kRoom, "%1001i", 1);  // a width past the formatter's
  // Text that does not fit the buffer, by one byte.
  Check(Path::kLibrary, 3, "%3i", 42);
  Check(Path::kLibrary, 3, "abc");
  Check(Path::kLibrary, 3, "%%%s", "ab");
  Check(Path::kLibrary, 0, "");
}

// Through the kit: a format the formatter leaves to the library draws the library's text.
TEST(PlainFormat, KitDrawsTheLibrarysTextForFormatsLeftToIt) {
  HeadlessBackend backend;
  InstallBackend(&backend);
  ResetMachine();
  x_set_mode(1, 320);
  x_set_doublebuffer(240);
  char text[64];
  std::snprintf(text, sizeof text, "%05.1f %x %-3i|", 3.25, 0xbeef, 7);
  x_printf(4, 20, kPage0Offs, 9, "%05.1f %x %-3i|", 3.25, 0xbeef, 7);
  x_bgprintf(4, 40, kPage0Offs, 9, 2, "%05.1f %x %-3i|", 3.25, 0xbeef, 7);
  x_printf(4, 20, kPage1Offs, 9, "%s", text);
  x_bgprintf(4, 40, kPage1Offs, 9, 2, "%s", text);
  const std::string page0(reinterpret_cast<const char*>(PageMemory(kPage0Offs)), kPageSize);
  const std::string page1(reinterpret_cast<const char*>(PageMemory(kPage1Offs)), kPageSize);
  EXPECT_TRUE(page0 == page1);
  EXPECT_NE(page0.find('\x09'), std::string::npos);
  InstallBackend(nullptr);
}

}  // namespace
