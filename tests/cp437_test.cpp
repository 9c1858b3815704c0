// The code page 437 table and the UTF-8 coding that text crosses to the host with.
#include "platform/host/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/utf8.h"

namespace {

// A slip in the table (an entry shifted, typed twice) breaks the way back for some byte.
TEST(Cp437, EveryPrintableByteComesBackFromItsCharacter) {
  for (int byte = 0x20; byte < 0x100; byte++) {
    // 0x7F has no way back: it decodes to U+007F, which Cp437FromUnicode answers with -1, as
    // KnownCharacters expects. The control bytes below 0x20 stay out of the loop too; '\r' also
    // gives -1.
    if (byte == 0x7F) continue;
    SCOPED_TRACE(byte);
    EXPECT_EQ(Cp437FromUnicode(UnicodeFromCp437(static_cast<uint8_t>(byte))), byte);
  }
}

TEST(Cp437, KnownCharacters) {
  // A byte has two readings: text is what UnicodeFromCp437 gives, glyph what Cp437Glyph gives.
  // They part at control codes: 0x0D stays U+000D as text but is drawn as ♪.
  struct Case {
    uint8_t byte;
    char32_t text, glyph;
  };
  const Case cases[] = {
      {'A', U'A', U'A'},  {0x0D, 0x0D, U'♪'}, {0x01, 0x01, U'☺'}, {0x7F, 0x7F, U'⌂'},
      {0x80, U'Ç', U'Ç'}, {0x82, U'é', U'é'}, {0x9E, U'₧', U'₧'}, {0xB3, U'│', U'│'},
      {0xE1, U'ß', U'ß'}, {0xE5, U'σ', U'σ'}, {0xFF, 0xA0, 0xA0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(UnicodeFromCp437(c.byte), c.text);
    EXPECT_EQ(Cp437Glyph(c.byte), c.glyph);
  }
  // Not printable, or not in the code page at all.
  for (char32_t none : {U'\r', U'\x7F', U'☺', U'⌂', U'日', U'À', kNotUtf8})
    EXPECT_EQ(Cp437FromUnicode(none), -1);
}

TEST(Utf8, DecodesEachBadByteAsOneCharacter) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> decoded;
  };
  // A bad sequence costs one kNotUtf8 a byte, and decoding resumes at the very next byte: E6 97 x
  // gives two marks and then the x, which is not swallowed.
  const Case cases[] = {
      {"ascii", "a\r", {U'a', U'\r'}},
      {"two, three and four bytes", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", {U'é', U'日', 0x1F600}},
      {"stray continuation", "\x82x", {kNotUtf8, U'x'}},
      {"cut sequence before ascii", "\xE6\x97x", {kNotUtf8, kNotUtf8, U'x'}},
      {"cut at the end", "a\xC3", {U'a', kNotUtf8}},
      {"overlong slash", "\xC0\xAF", {kNotUtf8, kNotUtf8}},
      {"surrogate", "\xED\xA0\x80", {kNotUtf8, kNotUtf8, kNotUtf8}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", {kNotUtf8, kNotUtf8, kNotUtf8, kNotUtf8}},
      {"latin-1 byte", "caf\xE9.k10", {U'c', U'a', U'f', kNotUtf8, U'.', U'k', U'1', U'0'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char32_t> decoded;
    // NextUtf8 moves pos itself, so this loop ends only if each call, even on a bad byte, takes at
    // least one byte.
    for (size_t pos = 0; pos < c.bytes.size();) decoded.push_back(NextUtf8(c.bytes, pos));
    EXPECT_EQ(decoded, c.decoded);
  }
}

TEST(Utf8, EncodingDecodesBack) {
  // The values sit at the edges where the encoded length changes: U+007F takes one byte, U+0080
  // two, U+0800 three and U+10000 four.
  for (char32_t cp :
       {U'\0', U'\x7F', U'\x80', U'ß', U'\u07FF', U'\u0800', U'₧', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    SCOPED_TRACE(static_cast<uint32_t>(cp));
    std::string bytes;
    AppendUtf8(bytes, cp);
    size_t pos = 0;
    EXPECT_EQ(NextUtf8(bytes, pos), cp);
    // Catches a decoder that returns the right character but leaves pos inside the sequence.
    EXPECT_EQ(pos, bytes.size());
  }
}

}  // namespace
