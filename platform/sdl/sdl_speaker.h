// The speaker through SDL audio. Without an audio device it stays silent and says nothing.
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstdint>

class SdlSpeaker {
 public:
  void Open();
  void Close();
  void SetFrequency(unsigned hz);

 private:
  static void Callback(void* self, Uint8* stream, int len);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  std::atomic<unsigned> hz_{0};
  uint32_t phase_ = 0;  // touched only by the audio thread
};
