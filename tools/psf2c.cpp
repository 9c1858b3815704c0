// Build tool: converts the two PSF1 console fonts into C++ arrays indexed by code page 437
// byte. Each CP437 byte is looked up through the font's Unicode table; a character the
// font lacks gets a blank glyph.
//
//   psf2c font8.psf font16.psf out.cpp
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Unicode code point of every code page 437 byte, as the VGA adapter shows them.
constexpr uint16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr uint8_t kPsf1Magic0 = 0x36, kPsf1Magic1 = 0x04;
constexpr uint8_t kModeHas512 = 0x01, kModeHasTable = 0x02;
constexpr uint16_t kSequenceStart = 0xFFFE, kGlyphEnd = 0xFFFF;

struct Font {
  int height = 0;
  std::vector<uint8_t> glyphs;       // glyph_count x height bytes
  std::map<uint16_t, int> glyph_of;  // code point -> first glyph that shows it
};

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
  throw std::runtime_error(path + ": " + why);
}

Font ReadPsf1(const std::string& path, int expected_height) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot open the font file");
  const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), {}};

  if (data.size() < 4 || data[0] != kPsf1Magic0 || data[1] != kPsf1Magic1)
    Fail(path, "not a PSF1 font (the file does not start with 0x36 0x04)");
  const uint8_t mode = data[2];
  Font font;
  font.height = data[3];
  if (font.height != expected_height)
    Fail(path, "glyphs are " + std::to_string(font.height) + " rows high, expected " +
                   std::to_string(expected_height));
  if (!(mode & kModeHasTable)) Fail(path, "the font has no Unicode table");

  const int count = (mode & kModeHas512) ? 512 : 256;
  const size_t glyph_bytes = static_cast<size_t>(count) * font.height;
  if (data.size() < 4 + glyph_bytes) Fail(path, "the file ends inside the glyph data");
  font.glyphs.assign(data.begin() + 4, data.begin() + 4 + glyph_bytes);

  size_t pos = 4 + glyph_bytes;
  auto next = [&]() -> uint16_t {
    if (pos + 2 > data.size()) Fail(path, "the file ends inside the Unicode table");
    const uint16_t v = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
    pos += 2;
    return v;
  };
  for (int glyph = 0; glyph < count; glyph++) {
    bool in_sequences = false;  // code point sequences (after 0xFFFE) name no single character
    for (uint16_t cp = next(); cp != kGlyphEnd; cp = next()) {
      if (cp == kSequenceStart) in_sequences = true;
      else if (!in_sequences) font.glyph_of.emplace(cp, glyph);
    }
  }
  return font;
}

void WriteArray(FILE* out, const char* name, const Font& font) {
  std::fprintf(out, "const uint8_t %s[256][%d] = {\n", name, font.height);
  for (int byte = 0; byte < 256; byte++) {
    const auto found = font.glyph_of.find(kCp437[byte]);
    std::fprintf(out, "    {");
    for (int row = 0; row < font.height; row++) {
      const uint8_t bits =
          found == font.glyph_of.end() ? 0 : font.glyphs[found->second * font.height + row];
      std::fprintf(out, "%s0x%02X", row ? ", " : "", bits);
    }
    std::fprintf(out, "},  // 0x%02X\n", byte);
  }
  std::fprintf(out, "};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: psf2c font8x8.psf font8x16.psf out.cpp\n");
    return 2;
  }
  try {
    const Font font8 = ReadPsf1(argv[1], 8);
    const Font font16 = ReadPsf1(argv[2], 16);
    FILE* out = std::fopen(argv[3], "w");
    if (!out) throw std::runtime_error(std::string(argv[3]) + ": cannot create the output file");
    std::fprintf(out, "// Generated by psf2c from the console fonts; do not edit.\n");
    std::fprintf(out, "#include \"platform/font.h\"\n\n");
    WriteArray(out, "kFont8x8", font8);
    WriteArray(out, "kFont8x16", font16);
    if (std::fclose(out) != 0) throw std::runtime_error(std::string(argv[3]) + ": write failed");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "psf2c: %s\n", e.what());
    std::remove(argv[3]);
    return 1;
  }
  return 0;
}
