/*
 * Saves the current screen as a paletted PNG in the working directory, under the first free
 * number. Text mode is rendered to ARGB first and then mapped back to palette indices. The caller
 * gets the file's name, or an empty string with the reason in error.
 */
#include "platform/sdl/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/common/screen_image.h"
#include "platform/machine/machine.h"
#include "platform/machine/page_capture.h"

namespace {

constexpr int kTextColourCount = 16;
constexpr int kMaxScreenshots = 10000;

PalettedImage CaptureTextScreen() {
  std::vector<uint32_t> argb(static_cast<size_t>(kTextPixelWidth) * kTextPixelHeight);
  RenderTextScreen(machine, false, argb.data(), kTextPixelWidth);
  PalettedImage image;
  image.width = kTextPixelWidth;
  image.height = kTextPixelHeight;
  image.pixels.resize(argb.size());
  for (int i = 0; i < kTextColourCount; i++) {
    const uint32_t c = TextColourArgb(i);
    image.rgb.insert(image.rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  }
  // A pixel that matches no text colour becomes index 0; among equal colours the last index wins.
  for (size_t p = 0; p < argb.size(); p++) {
    uint8_t index = 0;
    for (int i = 0; i < kTextColourCount; i++)
      if (TextColourArgb(i) == argb[p]) index = static_cast<uint8_t>(i);
    image.pixels[p] = index;
  }
  return image;
}

}  // namespace

PalettedImage CaptureScreen() {
  return machine.mode == VideoMode::Graphics ? CaptureVisiblePage() : CaptureTextScreen();
}

std::string SaveScreenshot(std::string* error) {
  const PalettedImage image = CaptureScreen();
  for (int n = 0; n < kMaxScreenshots; n++) {
    char name[16];
    std::snprintf(name, sizeof name, "kob%04d.png", n);
    // Claiming the name with O_EXCL never overwrites a picture, even one made meanwhile.
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Only a taken name moves on to the next number; another error ends the search.
      if (errno == EEXIST) continue;
      *error = std::strerror(errno);
      return {};
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
      *error = std::strerror(errno);
      // Without a stream the descriptor is still ours to close, and the claimed name must go too.
      close(fd);
      std::remove(name);
      return {};
    }
    const bool written = WritePng(file, image, error);
    // fclose stands first so that it runs even after a failed write; it can also fail itself while
    // flushing buffered data.
    if (std::fclose(file) != 0 || !written) {
      if (error->empty()) *error = std::strerror(errno);
      std::remove(name);
      return {};
    }
    return name;
  }
  *error = "kob0000.png to kob9999.png all exist";
  return {};
}
