// Animated GIF files that loop, written a frame at a time (all frames of one size and palette).
#pragma once
#include <gif_lib.h>

#include <string>
#include <vector>

#include "platform/host/png.h"

class LoopingGif {
 public:
  // Creates the file; throws K10Error when it cannot. Each frame shows delay_cs hundredths
  // of a second; the animation plays for ever.
  LoopingGif(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, int delay_cs);
  // A file never closed (an error on the way) is removed.
  ~LoopingGif();
  LoopingGif(const LoopingGif&) = delete;
  LoopingGif& operator=(const LoopingGif&) = delete;

  void Add(const PalettedImage& frame);
  void Close();

 private:
  void Check(int result);

  std::string path_;
  GifFileType* gif_ = nullptr;
  int delay_cs_;
  PalettedImage previous_;
};
