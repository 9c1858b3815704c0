#include "platform/sdl/sdl_backend.h"

#include <algorithm>
#include <cstdlib>

#include "platform/sdl/screen_image.h"
#include "platform/xlib.h"

namespace {

constexpr uint32_t kBlinkMs = 267;      // the cursor changes every 16 refreshes
constexpr uint32_t kRefreshMs = 1000 / kRetraceHz + 1;
constexpr uint32_t kMouseWaitMs = 2;    // a mouse poll sleeps this long when nothing happens
constexpr uint32_t kIdleWaitMs = 1000;

int ButtonBit(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
  }
}

bool DisplayRunsAt60Hz(SDL_Window* window) {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return false;
  return mode.refresh_rate >= 59 && mode.refresh_rate <= 61;
}

// SDL falls back on its offscreen driver when there is no display, which would run the
// program in a window nobody sees; those drivers serve only when asked for by name.
bool IsInvisibleDriver(const char* name) {
  return SDL_strcmp(name, "offscreen") == 0 || SDL_strcmp(name, "dummy") == 0 ||
         SDL_strcmp(name, "evdev") == 0;
}

bool InitVideo(std::string* error) {
  if (SDL_getenv("SDL_VIDEODRIVER")) {
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    *error = SDL_GetError();
    return false;
  }
  std::string first_error;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
    const char* name = SDL_GetVideoDriver(i);
    if (!name || IsInvisibleDriver(name)) continue;
    // Without a compositor to name, libwayland only prints its own complaint.
    if (SDL_strcmp(name, "wayland") == 0 && !SDL_getenv("WAYLAND_DISPLAY")) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
    const bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (ok) return true;
    if (first_error.empty()) first_error = SDL_GetError();
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  *error = first_error.empty() ? "no display driver" : first_error;
  const char* display = SDL_getenv("DISPLAY");
  if (display && *display) *error += std::string(" (cannot connect to display ") + display + ")";
  else if (!SDL_getenv("WAYLAND_DISPLAY")) *error += " (DISPLAY is not set)";
  return false;
}

}  // namespace

SdlBackend::SdlBackend() : pacer_(SDL_GetPerformanceFrequency()) {}

SdlBackend::~SdlBackend() { Close(); }

bool SdlBackend::Open(std::string* error) {
  // Without a GPU, Mesa draws with llvmpipe, whose thread pool costs more than it gains
  // on one scaled 320x240 texture (measured: 56 % of a core at 60 Hz against 37 % with one
  // thread). A GPU driver ignores this; a user's own setting wins.
  setenv("LP_NUM_THREADS", "1", 0);
  if (!InitVideo(error)) return false;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  window_ = SDL_CreateWindow("KOB", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth,
                             kWindowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    *error = SDL_GetError();
    Close();
    return false;
  }
  // Vsync only where it keeps the VGA's 60 Hz; elsewhere the pacer's own deadlines do.
  vsync_ = DisplayRunsAt60Hz(window_);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | (vsync_ ? SDL_RENDERER_PRESENTVSYNC : 0));
  if (!renderer_) {
    vsync_ = false;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_) {
    page_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      kPageWidth, kPageHeight);
    text_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      kTextPixelWidth, kTextPixelHeight);
  }
  if (!renderer_ || !page_texture_ || !text_texture_) {
    *error = SDL_GetError();
    Close();
    return false;
  }
  pixels_.assign(static_cast<size_t>(kTextPixelWidth) * kTextPixelHeight, 0);
  SDL_StartTextInput();
  // A DOS mouse driver exists when the host has a pointer; the dummy video drivers have none.
  const char* driver = SDL_GetCurrentVideoDriver();
  machine.mouse_present = driver && !IsInvisibleDriver(driver);
  repaint_ = true;
  return true;
}

void SdlBackend::Close() {
  speaker_.Close();
  speaker_opened_ = false;
  if (text_texture_) SDL_DestroyTexture(text_texture_);
  if (page_texture_) SDL_DestroyTexture(page_texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  const bool was_open = window_ != nullptr || SDL_WasInit(SDL_INIT_VIDEO);
  text_texture_ = page_texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (was_open) SDL_Quit();
}

[[noreturn]] void SdlBackend::QuitProgram() {
  // Closing the window ends the program as quitting does: cleanly, with status 0.
  Close();
  std::exit(0);
}

// --- Events

void SdlBackend::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      QuitProgram();
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          SetMouseCapture(false);
          held_buttons_ = 0;
          SetMouseButtons(0);
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
          repaint_ = true;
          break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT: {
      const KeyBytes k = keys_.Translate(event);
      if (k.toggle_fullscreen && event.key.repeat == 0) ToggleFullscreen();
      for (int i = 0; i < k.count; i++) PushKeyByte(k.bytes[i]);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      held_buttons_ |= ButtonBit(event.button.button);
      SetMouseButtons(held_buttons_);
      break;
    case SDL_MOUSEBUTTONUP:
      held_buttons_ &= ~ButtonBit(event.button.button);
      SetMouseButtons(held_buttons_);
      break;
    default: break;
  }
}

void SdlBackend::HandlePendingEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  TakeMouseMotion();
}

void SdlBackend::TakeMouseMotion() {
  if (!captured_) return;
  // The accumulated relative state is exact; the events' xrel are scaled and truncated.
  int wx = 0, wy = 0;
  SDL_GetRelativeMouseState(&wx, &wy);
  int w = kWindowWidth, h = kWindowHeight;
  SDL_GetWindowSize(window_, &w, &h);
  int dx = 0, dy = 0;
  motion_.Scale(wx, wy, PageScale(w, h), &dx, &dy);
  if (dx != 0 || dy != 0) AddMouseMotion(dx, dy);
}

void SdlBackend::SetMouseCapture(bool on) {
  if (on == captured_ || !window_) return;
  if (on) {
    // Only a window with the keyboard focus takes the mouse: after the user switched away
    // the next motion read must not pull the pointer back.
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS)) return;
    if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) return;
    SDL_GetRelativeMouseState(nullptr, nullptr);     // motion from before the capture is not the program's
    motion_.Reset();
    captured_ = true;
  } else {
    TakeMouseMotion();
    SDL_SetRelativeMouseMode(SDL_FALSE);
    captured_ = false;
  }
}

void SdlBackend::ToggleFullscreen() {
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
  } else {
    SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  repaint_ = true;
}

// --- Presenting

bool SdlBackend::CursorPhaseOn() const { return (SDL_GetTicks64() / kBlinkMs) % 2 == 0; }

uint32_t SdlBackend::MsToNextBlink() const {
  return kBlinkMs - static_cast<uint32_t>(SDL_GetTicks64() % kBlinkMs);
}

bool SdlBackend::NeedsPresent() const {
  if (machine.picture_changed || repaint_ || !shown_ || shown_mode_ != machine.mode) return true;
  return machine.mode == VideoMode::Text && shown_cursor_on_ != CursorPhaseOn();
}

void SdlBackend::PresentIfNeeded() {
  if (NeedsPresent()) Present();
}

void SdlBackend::PresentIfDue() {
  if (NeedsPresent() && SDL_GetTicks64() - last_present_ms_ >= kRefreshMs) Present();
}

void SdlBackend::CaptureSource(bool cursor_on) {
  // Everything the picture is made from, in the order it is drawn from.
  source_.clear();
  source_.push_back(static_cast<uint8_t>(machine.mode));
  if (machine.mode == VideoMode::Graphics) {
    const uint8_t* page = PageMemory(VisiblePageOffs);
    if (page) source_.insert(source_.end(), page, page + kPageSize);
    source_.insert(source_.end(), machine.palette, machine.palette + sizeof machine.palette);
  } else {
    const auto* text = reinterpret_cast<const uint8_t*>(machine.text);
    source_.insert(source_.end(), text, text + sizeof machine.text);
    const int cursor[3] = {machine.cursor_x, machine.cursor_y, cursor_on};
    const auto* c = reinterpret_cast<const uint8_t*>(cursor);
    source_.insert(source_.end(), c, c + sizeof cursor);
  }
}

bool SdlBackend::Present() {
  if (!renderer_) return false;
  const bool cursor_on = CursorPhaseOn();
  const bool graphics = machine.mode == VideoMode::Graphics;

  // The editor flips every frame even when nothing moves; a picture made from the same
  // bytes as the one in the window is not drawn again, which keeps a still picture nearly free.
  CaptureSource(cursor_on);
  const bool same = shown_ && !repaint_ && source_ == shown_source_;
  if (!same) {
    const int width = graphics ? kPageWidth : kTextPixelWidth;
    if (graphics) RenderPage(PageMemory(VisiblePageOffs), machine.palette, pixels_.data(), kPageWidth);
    else RenderTextScreen(machine, cursor_on, pixels_.data(), kTextPixelWidth);
    SDL_Texture* texture = graphics ? page_texture_ : text_texture_;
    SDL_UpdateTexture(texture, nullptr, pixels_.data(), width * 4);
    SDL_RenderSetLogicalSize(renderer_, width, graphics ? kPageHeight : kTextLogicalHeight);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    shown_source_.swap(source_);
  }

  machine.picture_changed = false;
  repaint_ = false;
  shown_ = true;
  shown_mode_ = machine.mode;
  shown_cursor_on_ = cursor_on;
  last_present_ms_ = SDL_GetTicks64();
  return !same;
}

// --- Waiting

void SdlBackend::Poll() {
  HandlePendingEvents();
  // A program that polls without flipping still gets its picture shown, once per refresh.
  PresentIfDue();
}

void SdlBackend::WaitForKey() {
  SetMouseCapture(false);
  HandlePendingEvents();
  PresentIfNeeded();
  while (!KeyWaiting()) {
    const uint32_t timeout = machine.mode == VideoMode::Text ? MsToNextBlink() : kIdleWaitMs;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(timeout))) HandleEvent(event);
    HandlePendingEvents();
    PresentIfNeeded();
  }
}

void SdlBackend::WaitForRetrace() {
  SetMouseCapture(false);
  HandlePendingEvents();
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  if (NeedsPresent() && Present() && vsync_) {
    // The present itself waited for the display's retrace.
    pacer_.Restart(SDL_GetPerformanceCounter());
    return;
  }
  const uint64_t deadline = pacer_.NextDeadline(SDL_GetPerformanceCounter());
  for (;;) {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now >= deadline) break;
    // Rounded up: waking a fraction of a millisecond late beats spinning.
    const uint64_t ms = ((deadline - now) * 1000 + frequency - 1) / frequency;
    SDL_Delay(static_cast<uint32_t>(ms));
  }
  HandlePendingEvents();
}

void SdlBackend::Delay(unsigned ms) {
  const uint64_t end = SDL_GetTicks64() + ms;
  HandlePendingEvents();
  PresentIfNeeded();
  for (uint64_t now = SDL_GetTicks64(); now < end; now = SDL_GetTicks64()) {
    uint32_t timeout = static_cast<uint32_t>(end - now);
    if (machine.mode == VideoMode::Text) timeout = std::min(timeout, MsToNextBlink());
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(timeout))) HandleEvent(event);
    HandlePendingEvents();
    PresentIfNeeded();
  }
}

void SdlBackend::WaitForMouse() {
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, kMouseWaitMs)) HandleEvent(event);
  HandlePendingEvents();
  PresentIfDue();
}

void SdlBackend::SetSpeaker(unsigned hz) {
  // The audio device opens with the first tone: a program that never beeps never touches it.
  if (hz != 0 && !speaker_opened_) {
    speaker_.Open();
    speaker_opened_ = true;
  }
  speaker_.SetFrequency(hz);
}
