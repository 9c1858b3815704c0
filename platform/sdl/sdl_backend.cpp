#include "platform/sdl/sdl_backend.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/common/cursor_blink.h"
#include "platform/common/screen_image.h"
#include "platform/host/signals.h"
#include "platform/host/trace.h"
#include "platform/sdl/fullscreen.h"
#include "platform/sdl/renderer_choice.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/surface_presenter.h"
#include "platform/sdl/window_fit.h"

namespace {

// The one line on standard output that names the picture, or a sentence on standard error.
void ReportScreenshot() {
  std::string error;
  const std::string name = SaveScreenshot(&error);
  if (name.empty()) std::fprintf(stderr, "kob: the screenshot could not be saved: %s.\n", error.c_str());
  else std::printf("Screenshot saved as %s\n", name.c_str());
  std::fflush(stdout);
}

constexpr uint32_t kRefreshMs = 1000 / kRetraceHz + 1;
constexpr uint32_t kMouseWaitMs = 2;  // a mouse poll sleeps this long when nothing happens
constexpr uint32_t kIdleWaitMs = 1000;

// Whole milliseconds from now to deadline on the performance counter, rounded up.
uint64_t MsUntil(uint64_t deadline, uint64_t now, uint64_t frequency) {
  return ((deadline - now) * 1000 + frequency - 1) / frequency;
}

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

SDL_Renderer* CreateRenderer(SDL_Window* window, RendererKind kind, bool vsync) {
  const Uint32 sync = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  SDL_Renderer* renderer = nullptr;
  switch (kind) {
    case RendererKind::UsersChoice: renderer = SDL_CreateRenderer(window, -1, sync); break;
    case RendererKind::Accelerated:
      renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | sync);
      break;
    case RendererKind::Software: break;
  }
  return renderer ? renderer : SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// Same layout as the X11 window surface, and no blending: the software renderer's copy
// is then a plain nearest-neighbour stretch.
SDL_Texture* CreateScreenTexture(SDL_Renderer* renderer, int w, int h) {
  SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  return t;
}

// SDL's waits go on through a signal: a thread of its own turns a quit signal into a close
// of the window, which ends the wait at once. Started once; it lasts as long as the program.
void CloseOnQuitSignal() {
  static bool started = false;
  const int fd = QuitSignalDescriptor();
  if (started || fd < 0) return;
  started = true;
  std::thread([fd] {
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }).detach();
}

// The boxes a frame sent and the pixels that changed in them, for the trace.
void TraceBoxes(const ChangedBoxes& boxes) {
  int xywh[4 * kMaxChangedBoxes];
  for (int i = 0; i < boxes.count; i++) {
    const PageBox& b = boxes.box[i];
    const int box[4] = {b.x, b.y, b.w, b.h};
    std::copy(box, box + 4, xywh + 4 * i);
  }
  TracePageBoxes(boxes.changed_pixels, xywh, boxes.count);
}

}  // namespace

SdlBackend::SdlBackend() : pacer_(SDL_GetPerformanceFrequency()) {}

SdlBackend::~SdlBackend() { Close(); }

bool SdlBackend::Open(std::string* error) {
  // Without a GPU, Mesa draws with llvmpipe, whose thread pool costs more than it gains
  // on one scaled 320x240 texture (measured: 56 % of a core at 60 Hz against 37 % with one
  // thread). A GPU driver ignores this; a user's own setting wins.
  setenv("LP_NUM_THREADS", "1", 0);
  keys_.Reset();
  if (!InitVideo(error)) return false;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  const int scale = FirstWindowScale();
  window_ = SDL_CreateWindow("KOB", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kPageWidth * scale,
                             kPageHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    *error = SDL_GetError();
    Close();
    return false;
  }
  first_scale_ = scale;
  frame_fitted_ = FitFrameOnScreen(window_, scale);
  const RendererKind kind = ChooseRenderer(SDL_GetHint(SDL_HINT_RENDER_DRIVER), HostHasGpu());
  // Otherwise SDL would open a GL context only to decide how to back the window's surface,
  // which costs what the software renderer is there to save. A user's setting wins.
  if (kind == RendererKind::Software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Vsync only where it keeps the VGA's 60 Hz; elsewhere the pacer's own deadlines do.
  renderer_ = CreateRenderer(window_, kind, DisplayRunsAt60Hz(window_));
  SDL_RendererInfo info{};
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) {
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // A window surface's update never waits for the display, whatever the flags claim.
    vsync_ = !software_ && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
  if (renderer_) {
    page_texture_ = CreateScreenTexture(renderer_, kPageWidth, kPageHeight);
    text_texture_ = CreateScreenTexture(renderer_, kTextPixelWidth, kTextPixelHeight);
  }
  if (!renderer_ || !page_texture_ || !text_texture_) {
    *error = SDL_GetError();
    Close();
    return false;
  }
  page_texture_valid_ = text_texture_valid_ = false;
  SDL_StartTextInput();
  CloseOnQuitSignal();
  // A DOS mouse driver exists when the host has a pointer; the dummy video drivers have none.
  const char* driver = SDL_GetCurrentVideoDriver();
  machine.mouse_present = driver && !IsInvisibleDriver(driver);
  repaint_ = true;
  close_requested_ = false;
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

void SdlBackend::ThrowIfQuitting() const {
  // Closing the window or a quit signal ends the program as "[Q]uit" does, from the top.
  if (close_requested_ || QuitSignalled()) throw QuitRequest{};
}

// --- Events

void SdlBackend::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: close_requested_ = true; break;
    case SDL_WINDOWEVENT:
      if (!frame_fitted_) frame_fitted_ = FitFrameOnScreen(window_, first_scale_);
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
        case SDL_WINDOWEVENT_RESTORED: repaint_ = true; break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      page_texture_valid_ = text_texture_valid_ = false;  // their contents are gone
      repaint_ = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: {
      const KeyBytes k = keys_.Translate(event);
      if (k.toggle_fullscreen && event.key.repeat == 0) ToggleFullscreen();
      if (k.save_screenshot && event.key.repeat == 0) ReportScreenshot();
      // A two-byte key goes in whole or not at all, so a full buffer never splits it.
      if (machine.key_count + k.count <= kKeyQueueSize)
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
  SDL_PumpEvents();
  last_pump_ = SDL_GetPerformanceCounter();
  HandleQueuedEvents();
}

void SdlBackend::HandleQueuedEvents() {
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) HandleEvent(event);
  TakeMouseMotion();
  ThrowIfQuitting();
}

void SdlBackend::HandleEventsUnlessFresh() {
  // A pump costs Xlib four reads of the socket, and the editor polls for a key and flips
  // within a fraction of a millisecond every frame: input fetched that recently is current.
  if (SDL_GetPerformanceCounter() - last_pump_ < SDL_GetPerformanceFrequency() / 1000) HandleQueuedEvents();
  else HandlePendingEvents();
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
    SDL_GetRelativeMouseState(nullptr, nullptr);  // motion from before the capture is not the program's
    motion_.Reset();
    captured_ = true;
  } else {
    TakeMouseMotion();
    SDL_SetRelativeMouseMode(SDL_FALSE);
    captured_ = false;
  }
}

void SdlBackend::ToggleFullscreen() {
  if (covering_display_) {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
    SDL_SetWindowPosition(window_, windowed_x_, windowed_y_);
    covering_display_ = false;
  } else if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
    SDL_SetWindowFullscreen(window_, 0);
    // A size set on a maximised window would undo the maximising.
    if (windowed_maximized_) SDL_MaximizeWindow(window_);
    else SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
  } else if (SDL_Rect bounds; !WindowManagerDoesFullscreen(window_) &&
                              SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &bounds) == 0) {
    SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
    SDL_GetWindowPosition(window_, &windowed_x_, &windowed_y_);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    covering_display_ = true;
  } else {
    SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
    windowed_maximized_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  repaint_ = true;
}

// --- Presenting

bool SdlBackend::NeedsPresent() const {
  if (machine.picture_changed || repaint_ || !shown_ || shown_mode_ != machine.mode) return true;
  return machine.mode == VideoMode::Text && shown_cursor_on_ != CursorPhaseOn(SDL_GetTicks64());
}

void SdlBackend::PresentIfNeeded() {
  if (NeedsPresent()) Present();
}

void SdlBackend::PresentIfDue() {
  if (NeedsPresent() && SDL_GetTicks64() - last_present_ms_ >= kRefreshMs) Present();
}

bool SdlBackend::UpdatePageTexture() {
  const uint8_t* page = PageMemory(machine.visible_page_offs);
  if (!page_texture_valid_ || page_on_surface_) shown_page_.Forget();
  // Only the changed boxes are converted and sent to the texture.
  ChangedBoxes boxes;
  if (!shown_page_.TakeChanges(page, machine.palette, &boxes)) return false;
  const uint32_t* lut = ColourTable(page ? machine.palette : nullptr);
  for (int i = 0; i < boxes.count; i++) {
    const PageBox& box = boxes.box[i];
    WriteScaledPage(page, lut, box, PagePlacement{}, page_pixels_, kPageWidth);
    const SDL_Rect rect{box.x, box.y, box.w, box.h};
    const uint32_t* first = page_pixels_ + box.y * kPageWidth + box.x;
    if (SDL_UpdateTexture(page_texture_, &rect, first, kPageWidth * 4) != 0) {
      shown_page_.Forget();  // the texture holds part of the frame: the next one goes whole
      return false;
    }
  }
  page_texture_valid_ = true;
  page_on_surface_ = false;
  TraceBoxes(boxes);
  return true;
}

bool SdlBackend::PresentPageOnWindowSurface(bool repaint, bool* sent) {
  if (!software_ || !surface_present_allowed_) return false;
  // After frames through the renderer the shown page describes its texture, not the window.
  ChangedBoxes boxes;
  const SurfacePresent result =
      PresentPageOnSurface(window_, PageMemory(machine.visible_page_offs), machine.palette, &shown_page_,
                           repaint || !page_on_surface_, &boxes);
  if (result == SurfacePresent::kUnusable) return false;
  page_on_surface_ = true;
  *sent = result == SurfacePresent::kSent;
  if (*sent) TraceBoxes(boxes);
  return true;
}

bool SdlBackend::UpdateTextTexture(bool cursor_on) {
  const int cursor[3] = {machine.cursor_x, machine.cursor_y, cursor_on};
  if (text_texture_valid_ && std::memcmp(shown_text_, machine.text, sizeof shown_text_) == 0 &&
      std::memcmp(shown_cursor_, cursor, sizeof cursor) == 0)
    return false;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(text_texture_, nullptr, &pixels, &pitch) != 0) return false;
  RenderTextScreen(machine, cursor_on, static_cast<uint32_t*>(pixels), pitch / 4);
  SDL_UnlockTexture(text_texture_);
  std::memcpy(shown_text_, machine.text, sizeof shown_text_);
  std::memcpy(shown_cursor_, cursor, sizeof cursor);
  text_texture_valid_ = true;
  return true;
}

bool SdlBackend::Present() {
  if (!renderer_) return false;
  const bool cursor_on = CursorPhaseOn(SDL_GetTicks64());
  const bool graphics = machine.mode == VideoMode::Graphics;
  const bool repaint = repaint_ || !shown_ || shown_mode_ != machine.mode;

  // The editor flips every frame even when nothing moves. The screen is compared in place
  // with what was last shown, and a picture that did not change is not drawn again: a
  // still picture costs one comparison per frame.
  bool draw = false;
  if (!graphics || !PresentPageOnWindowSurface(repaint, &draw)) {
    const bool changed = graphics ? UpdatePageTexture() : UpdateTextTexture(cursor_on);
    draw = changed || repaint;
    if (draw) {
      SDL_RenderSetLogicalSize(renderer_, graphics ? kPageWidth : kTextPixelWidth,
                               graphics ? kPageHeight : kTextLogicalHeight);
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, graphics ? page_texture_ : text_texture_, nullptr, nullptr);
      SDL_RenderPresent(renderer_);
    }
  }

  machine.picture_changed = false;
  repaint_ = false;
  shown_ = true;
  shown_mode_ = machine.mode;
  shown_cursor_on_ = cursor_on;
  last_present_ms_ = SDL_GetTicks64();
  TracePresent(draw);
  return draw;
}

// --- Waiting

void SdlBackend::Poll() {
  HandleEventsUnlessFresh();
  // A program that polls without flipping still gets its picture shown, once per refresh.
  PresentIfDue();
}

void SdlBackend::WaitForKey() {
  SetMouseCapture(false);
  HandlePendingEvents();
  PresentIfNeeded();
  while (!KeyWaiting()) {
    const uint32_t timeout = machine.mode == VideoMode::Text ? MsToNextBlink(SDL_GetTicks64()) : kIdleWaitMs;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(timeout))) HandleEvent(event);
    HandlePendingEvents();
    PresentIfNeeded();
  }
}

void SdlBackend::WaitForRetrace() {
  SetMouseCapture(false);
  HandleEventsUnlessFresh();
  // A frame whose state moved keeps the rate even when its picture looks the same.
  const bool moved = TakeStateMoved();
  const bool changed = NeedsPresent() && Present();
  if (changed && vsync_) {
    // The present itself waited for the display's retrace.
    pacer_.AfterSyncedFlip(SDL_GetPerformanceCounter());
    return;
  }
  const FrameWait wait = pacer_.AfterFlip(SDL_GetPerformanceCounter(), changed || moved, KeyWaiting(),
                                          machine.mode == VideoMode::Graphics);
  if (wait.idle) WaitForInputUntil(wait.deadline);
  else SleepUntil(wait.deadline);
  // No pump after a retrace: the program's next key poll or read fetches what came in meanwhile.
}

void SdlBackend::SleepUntil(uint64_t deadline) {
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  for (;;) {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now >= deadline) break;
    // Rounded up: waking a fraction of a millisecond late beats spinning.
    SDL_Delay(static_cast<uint32_t>(MsUntil(deadline, now, frequency)));
  }
}

void SdlBackend::WaitForInputUntil(uint64_t deadline) {
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t now = SDL_GetPerformanceCounter();
  SDL_Event event;
  // Any event ends the wait at once: a key is then queued for the very next frame, and a
  // quit signal arrives as a close of the window.
  const int timeout = now < deadline ? static_cast<int>(MsUntil(deadline, now, frequency)) : 0;
  const bool woken = SDL_WaitEventTimeout(&event, timeout) == 1;
  if (woken) HandleEvent(event);
  SleepUntil(pacer_.IdleEnded(SDL_GetPerformanceCounter(), woken));
  HandlePendingEvents();
}

void SdlBackend::Delay(unsigned ms) {
  const uint64_t end = SDL_GetTicks64() + ms;
  HandlePendingEvents();
  PresentIfNeeded();
  for (uint64_t now = SDL_GetTicks64(); now < end; now = SDL_GetTicks64()) {
    uint32_t timeout = static_cast<uint32_t>(end - now);
    if (machine.mode == VideoMode::Text) timeout = std::min(timeout, MsToNextBlink(SDL_GetTicks64()));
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
