/*
 * Enlarges paletted pictures and writes them as PNG through libpng. WritePngFile opens and closes
 * the file around WritePng, which checks the picture, builds the palette and then hands over the
 * rows. A libpng error does not return: OnPngError stores the message and jumps back to the setjmp
 * in WritePng, which frees libpng's structures and reports failure.
 */
#include "platform/host/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace {

void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error) *error = message;
  // libpng requires that an error handler never returns to it.
  std::longjmp(png_jmpbuf(png), 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

PalettedImage ScaleUp(const PalettedImage& image, int factor) {
  PalettedImage out = image;
  if (factor <= 1) return out;
  out.width = image.width * factor;
  out.height = image.height * factor;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  // Integer division picks the source pixel: at factor 2, output (5, 3) comes from source (2, 1).
  for (int y = 0; y < out.height; y++)
    for (int x = 0; x < out.width; x++)
      out.pixels[static_cast<size_t>(y) * out.width + x] =
          image.pixels[static_cast<size_t>(y / factor) * image.width + x / factor];
  return out;
}

bool WritePng(FILE* file, const PalettedImage& image, std::string* error) {
  const int colours = static_cast<int>(image.rgb.size() / 3);
  // Checked before libpng reads the rows by pointer, as a short pixel vector would be read past
  // its end.
  if (image.width <= 0 || image.height <= 0 || colours < 1 || colours > 256 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    if (error) *error = "the picture is empty or malformed";
    return false;
  }
  // Everything with a destructor is made before setjmp, which longjmp returns to.
  std::vector<png_color> palette(colours);
  for (int i = 0; i < colours; i++)
    palette[i] = {image.rgb[3 * i], image.rgb[3 * i + 1], image.rgb[3 * i + 2]};
  std::vector<png_byte> alpha;
  if (image.transparent >= 0 && image.transparent < colours) {
    // Entries past the end of a tRNS table are opaque, so it stops at the transparent index: index
    // 2 gives 255, 255, 0.
    alpha.assign(image.transparent + 1, 255);
    alpha[image.transparent] = 0;
  }
  std::string png_error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &png_error, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null info covers the failure of either create call.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    if (error) *error = "out of memory";
    return false;
  }
  // Reached a second time, with a nonzero value, when OnPngError jumps; png and info are unchanged
  // since, so they can still be freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (error) *error = png_error.empty() ? "libpng failed" : png_error;
    return false;
  }
  png_init_io(png, file);
  const int depth = colours <= 16 ? 4 : 8;
  png_set_IHDR(png, info, image.width, image.height, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), colours);
  if (!alpha.empty()) png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
  png_write_info(png, info);
  // Rows hold one index per byte; packing makes libpng store two per byte at depth 4.
  if (depth < 8) png_set_packing(png);
  for (int y = 0; y < image.height; y++)
    png_write_row(png, image.pixels.data() + static_cast<size_t>(y) * image.width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushing brings out write errors still hidden in the stream's buffer. The file stays open for
  // the caller.
  if (std::fflush(file) != 0 || std::ferror(file)) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  return true;
}

bool WritePngFile(const std::string& path, const PalettedImage& image, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  const bool written = WritePng(file, image, error);
  if (std::fclose(file) != 0 && written) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  // Leaves no partial picture behind when WritePng failed.
  if (!written) std::remove(path.c_str());
  return written;
}
