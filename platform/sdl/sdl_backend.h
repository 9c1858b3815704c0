// The real window: shows the machine's screen, turns SDL events into key bytes and mouse
// counts, paces the retrace and plays the speaker.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/machine.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/motion_scaler.h"
#include "platform/sdl/pacer.h"
#include "platform/sdl/sdl_speaker.h"

constexpr int kWindowWidth = 960;     // three times the page, as a 4:3 window
constexpr int kWindowHeight = 720;
constexpr int kTextLogicalHeight = 540;   // the 720x400 text screen shown at 4:3

class SdlBackend : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;

  // Initialises SDL and opens the window; on failure error says why.
  bool Open(std::string* error);
  void Close();

  void Poll() override;
  void WaitForKey() override;
  void WaitForRetrace() override;
  void Delay(unsigned ms) override;
  void WaitForMouse() override;
  void SetMouseCapture(bool on) override;
  void SetSpeaker(unsigned hz) override;

  // Draws the machine's screen into the window now, unless the window shows that picture
  // already. True when the window was updated.
  bool Present();
  SDL_Window* Window() const { return window_; }
  SDL_Renderer* Renderer() const { return renderer_; }
  bool UsesVsync() const { return vsync_; }

 private:
  void HandleEvent(const SDL_Event& event);
  void HandlePendingEvents();
  void TakeMouseMotion();
  bool NeedsPresent() const;
  void PresentIfNeeded();
  // Presents only if a present is due and the last one is at least a refresh ago.
  void PresentIfDue();
  void CaptureSource(bool cursor_on);
  void ToggleFullscreen();
  bool CursorPhaseOn() const;
  uint32_t MsToNextBlink() const;
  [[noreturn]] void QuitProgram();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* page_texture_ = nullptr;
  SDL_Texture* text_texture_ = nullptr;
  std::vector<uint32_t> pixels_;         // the picture being prepared
  std::vector<uint8_t> source_;          // what the picture is made from, and
  std::vector<uint8_t> shown_source_;    // what the one in the window was made from
  bool vsync_ = false;

  bool repaint_ = true;                  // the window lost its picture (exposed, resized)
  bool shown_ = false;                   // at least one present happened
  VideoMode shown_mode_ = VideoMode::Text;
  bool shown_cursor_on_ = false;
  uint64_t last_present_ms_ = 0;

  int windowed_w_ = kWindowWidth, windowed_h_ = kWindowHeight;

  KeyTranslator keys_;
  bool captured_ = false;
  MotionScaler motion_;
  int held_buttons_ = 0;

  RetracePacer pacer_;
  SdlSpeaker speaker_;
  bool speaker_opened_ = false;
};
