// Animated GIF files that loop, written a frame at a time (all frames of one size and palette).
#pragma once
#include <gif_lib.h>

#include <string>
#include <vector>

#include "platform/host/png.h"

class LoopingGif {
 public:
  // Starts the animation in memory; Close saves it as path. Throws K10Error. Each frame
  // shows delay_cs hundredths of a second; the animation plays for ever.
  LoopingGif(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, int delay_cs);
  // An animation never closed (an error on the way) is never written.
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
  std::vector<uint8_t> bytes_;
};
