/*
 * Plays a square wave through an SDL device that opens paused: SetFrequency stores the pitch and
 * unpauses it, then SDL's audio thread pulls samples through Callback.
 */
#include "platform/sdl/sdl_speaker.h"

#include "platform/sdl/square_wave.h"

void SdlSpeaker::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;  // short buffers: the beep starts and stops promptly
  want.callback = Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // The device may run at a rate other than 44100; it is still paused here, so rate_ is set before
  // Callback needs it.
  rate_ = have.freq;
}

void SdlSpeaker::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
}

void SdlSpeaker::SetFrequency(unsigned hz) {
  hz_ = hz;
  // A paused device costs nothing while the speaker is off.
  if (device_ != 0) SDL_PauseAudioDevice(device_, hz == 0 ? 1 : 0);
}

void SdlSpeaker::Callback(void* userdata, Uint8* stream, int len) {
  auto* self = static_cast<SdlSpeaker*>(userdata);
  // len counts bytes: 1024 of them make 512 mono 16-bit samples.
  FillSquareWave(reinterpret_cast<int16_t*>(stream), len / 2, self->hz_, self->rate_, &self->phase_);
}
