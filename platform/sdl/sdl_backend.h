// The real window: shows the machine's screen, turns SDL events into key bytes and mouse
// counts, paces the retrace and plays the speaker.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/common/motion_scaler.h"
#include "platform/machine/backend.h"
#include "platform/machine/machine.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/pacer.h"
#include "platform/sdl/sdl_speaker.h"
#include "platform/sdl/surface_presenter.h"

constexpr int kWindowWidth = 960;  // three times the page, as a 4:3 window
constexpr int kWindowHeight = 720;
constexpr int kTextLogicalHeight = 540;  // the 720x400 text screen shown at 4:3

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
  void SetTitle(const std::string& title) override;  // platform/sdl/window_title.cpp

  // Draws the machine's screen into the window now, unless the window shows that picture
  // already. True when the window was updated.
  bool Present();
  SDL_Window* Window() const { return window_; }
  SDL_Renderer* Renderer() const { return renderer_; }
  bool UsesVsync() const { return vsync_; }
  bool UsesSoftwareRenderer() const { return software_; }
  // With the software renderer, frames of the page go straight to the window's surface
  // wherever the window's size allows (the default); off, every frame goes through the
  // renderer, which draws the same picture. For tests and benchmarks to compare the two.
  void AllowSurfacePresent(bool allow) { surface_present_allowed_ = allow; }

 private:
  void HandleEvent(const SDL_Event& event);
  void HandlePendingEvents();  // fetches from the display, then handles the queue
  void HandleQueuedEvents();   // only what SDL has queued already
  void HandleEventsUnlessFresh();
  void TakeMouseMotion();
  bool NeedsPresent() const;
  void PresentIfNeeded();
  // Presents only if a present is due and the last one is at least a refresh ago.
  void PresentIfDue();
  // Bring a texture up to date with the machine's screen; true when anything changed.
  bool UpdatePageTexture();
  bool UpdateTextTexture(bool cursor_on);
  // The page written straight into the window's surface; false when the surface cannot
  // take it and the renderer must draw. sent: anything changed in the window.
  bool PresentPageOnWindowSurface(bool repaint, bool* sent);
  void ToggleFullscreen();
  // The retrace waits: a plain sleep, or a still picture's wait that any event ends early.
  void SleepUntil(uint64_t deadline);
  void WaitForInputUntil(uint64_t deadline);
  // Throws QuitRequest once the window was closed or a quit signal came.
  void ThrowIfQuitting() const;

  SDL_Window* window_ = nullptr;
  std::string title_ = "KOB";  // what the window's title shows
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* page_texture_ = nullptr;
  SDL_Texture* text_texture_ = nullptr;
  bool vsync_ = false;
  bool software_ = false;

  // What the page was last shown from, on the window's surface or in the page texture,
  // to compare the machine's screen with in place.
  ShownPage shown_page_;
  uint32_t page_pixels_[kPageSize] = {};  // the changed boxes' pixels on their way to the texture
  bool page_on_surface_ = false;
  bool surface_present_allowed_ = true;
  bool page_texture_valid_ = false;
  bool text_texture_valid_ = false;
  TextCell shown_text_[kTextRows][kTextCols] = {};
  int shown_cursor_[3] = {};

  bool close_requested_ = false;
  bool repaint_ = true;  // the window lost its picture (exposed, resized)
  bool shown_ = false;   // at least one present happened
  VideoMode shown_mode_ = VideoMode::Text;
  bool shown_cursor_on_ = false;
  uint64_t last_present_ms_ = 0;
  uint64_t last_pump_ = 0;  // performance counter at the last fetch from the display

  int windowed_w_ = kWindowWidth, windowed_h_ = kWindowHeight;
  int first_scale_ = 3;              // the first window's multiple of the page
  bool frame_fitted_ = false;        // the window manager's frame, once known, fitted on the screen
  bool windowed_maximized_ = false;  // the window was maximised when it went to full screen
  int windowed_x_ = 0, windowed_y_ = 0;
  bool covering_display_ = false;  // full screen made by the window itself (fullscreen.h)

  KeyTranslator keys_;
  bool captured_ = false;
  MotionScaler motion_;
  int held_buttons_ = 0;

  FramePacer pacer_;
  SdlSpeaker speaker_;
  bool speaker_opened_ = false;
};
