/*
 * Builds a looping GIF in memory through giflib, storing for each frame after the first only the
 * rectangle that changed. The constructor writes the header, palette and loop extension, Add
 * appends a frame and keeps it for the next comparison, and Close ends the stream and writes the
 * buffer to its file. Frames must share one size, and Close gives up the giflib handle, so it is
 * called once and nothing can be added after it.
 */
#include "k10/gif.h"

#include <algorithm>
#include <vector>

#include "k10/error.h"
#include "k10/output.h"

namespace {

struct Rect {
  int left, top, width, height;
};

// The part of frame that differs from previous; each frame after the first stores only that
// (at least one pixel), drawn over the frame before.
Rect ChangedRect(const PalettedImage& previous, const PalettedImage& frame) {
  // The bounds start inside out, so the first differing pixel sets all four, and right stays -1
  // when the frames are equal.
  int left = frame.width, right = -1, top = frame.height, bottom = -1;
  for (int y = 0; y < frame.height; y++)
    for (int x = 0; x < frame.width; x++) {
      const size_t i = static_cast<size_t>(y) * frame.width + x;
      if (previous.pixels[i] == frame.pixels[i]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  if (right < 0) return {0, 0, 1, 1};
  // Both ends are included: changes at x 3 and 7 in row 2 give {3, 2, 5, 1}.
  return {left, top, right - left + 1, bottom - top + 1};
}

// giflib's write callback: UserData is the address of the object's bytes_, and returning less than
// length would count as a failed write.
int AppendBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(gif->UserData);
  bytes->insert(bytes->end(), data, data + length);
  return length;
}

}  // namespace

LoopingGif::LoopingGif(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                       int delay_cs)
    : path_(path), delay_cs_(delay_cs) {
  std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
  // A short palette leaves the remaining entries black: 48 bytes fill colours 0 to 15.
  for (size_t i = 0; i < colours.size() && 3 * i + 2 < rgb.size(); i++)
    colours[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  int error = 0;
  // The animation is made in memory and saved once whole.
  gif_ = EGifOpen(&bytes_, AppendBytes, &error);
  if (!gif_) throw K10Error(path + ": cannot make it: " + GifErrorString(error) + ".");
  try {
    EGifSetGifVersion(gif_, true);
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    if (!map) throw K10Error("Out of memory for the colour table.");
    const int described = EGifPutScreenDesc(gif_, width, height, 8, 0, map);
    // giflib keeps its own copy of the map, so it is freed before Check, which may throw.
    GifFreeMapObject(map);
    Check(described);

    // NETSCAPE2.0 with a loop count of 0: play for ever.
    static const unsigned char kLoop[3] = {1, 0, 0};
    Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
    Check(EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0"));
    Check(EGifPutExtensionBlock(gif_, 3, kLoop));
    Check(EGifPutExtensionTrailer(gif_));
  } catch (...) {
    // The destructor does not run when a constructor throws, so the handle is closed here.
    EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    throw;
  }
}

LoopingGif::~LoopingGif() {
  if (!gif_) return;
  int error = 0;
  EGifCloseFile(gif_, &error);
}

void LoopingGif::Check(int result) {
  if (result != GIF_ERROR) return;
  throw K10Error(path_ + ": the animation could not be written: " + GifErrorString(gif_->Error) + ".");
}

void LoopingGif::Add(const PalettedImage& frame) {
  GraphicsControlBlock control{};
  // The frame stays on screen, which the next one relies on when it stores only its changed part.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = delay_cs_;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  Check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));

  const Rect r =
      previous_.pixels.empty() ? Rect{0, 0, frame.width, frame.height} : ChangedRect(previous_, frame);
  Check(EGifPutImageDesc(gif_, r.left, r.top, r.width, r.height, false, nullptr));
  std::vector<GifPixelType> line(r.width);
  for (int y = r.top; y < r.top + r.height; y++) {
    // Rows are a full frame width apart, even when the rectangle is narrower.
    const uint8_t* src = frame.pixels.data() + static_cast<size_t>(y) * frame.width + r.left;
    std::copy(src, src + r.width, line.begin());
    Check(EGifPutLine(gif_, line.data(), r.width));
  }
  previous_ = frame;
}

void LoopingGif::Close() {
  int error = 0;
  GifFileType* gif = gif_;
  // Cleared first, so the destructor does not close the handle again if closing fails and throws.
  gif_ = nullptr;
  if (EGifCloseFile(gif, &error) == GIF_ERROR)
    throw K10Error(path_ + ": the animation could not be made: " + GifErrorString(error) + ".");
  WriteOutput(path_, bytes_);
}
