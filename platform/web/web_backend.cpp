#include "platform/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/common/cursor_blink.h"
#include "platform/common/screen_image.h"
#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"
#include "platform/web/web_files.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_pacer.h"

namespace {

constexpr char kCanvas[] = "#kob-canvas";
constexpr unsigned kIdleWaitMs = 1000;
constexpr unsigned kMouseWaitMs = 10;

WebBackend* active = nullptr;
WebPacer pacer;
unsigned idle_waits = 0;

// Puts the box x, y, bw x bh of a w x h RGBA picture in the program's memory onto the
// canvas, resizing it to w x h. The canvas stays at the machine's own size; the page's style
// scales it, so the browser composites a small picture, and only the box counts as changed.
// The ImageData is a view on the program's memory, made again only when the picture moves
// or the memory grows (which gives the heap a new buffer), so a frame allocates nothing.
// clang-format off
EM_JS(void, kob_put_box, (const uint8_t* rgba, int w, int h, int x, int y, int bw, int bh), {
  const canvas = document.getElementById('kob-canvas');
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
  }
  if (!Module.kobContext) Module.kobContext = canvas.getContext('2d', { alpha: false });
  let image = Module.kobImage;
  if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== rgba || image.width !== w ||
      image.height !== h) {
    image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
    Module.kobImage = image;
  }
  Module.kobContext.putImageData(image, 0, 0, x, y, bw, bh);
  if (Module.kobFramePresented) Module.kobFramePresented();
});
// clang-format on

// Resolves at the first animation frame from due on (the page's clock, in milliseconds).
// clang-format off
EM_ASYNC_JS(void, kob_frame_from, (double due), {
  await new Promise(resolve => {
    const frame = () => {
      if (performance.now() >= due) resolve();
      else requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
});
// clang-format on

// Resolves after ms, or as soon as a key or mouse event arrives; 1 when an event ended it.
// clang-format off
EM_ASYNC_JS(int, kob_wait_event, (unsigned ms), {
  const woken = await new Promise(resolve => {
    const timer = setTimeout(() => resolve(0), ms);
    Module.kobWake = () => { clearTimeout(timer); resolve(1); };
  });
  Module.kobWake = null;
  return woken;
});
// clang-format on

// clang-format off
EM_JS(void, kob_wake, (), {
  if (Module.kobWake) Module.kobWake();
});
// clang-format on

// A square wave through Web Audio; the page makes the audio context on the first key, as
// browsers allow sound only after the user did something.
// clang-format off
EM_JS(void, kob_speaker, (unsigned hz), {
  const audio = Module.kobAudio;
  if (!audio) return;
  if (hz === 0) {
    audio.gain.gain.setValueAtTime(0, audio.context.currentTime);
  } else {
    audio.oscillator.frequency.setValueAtTime(hz, audio.context.currentTime);
    audio.gain.gain.setValueAtTime(0.1, audio.context.currentTime);
  }
});
EM_JS(void, kob_set_title, (const char* title), { document.title = UTF8ToString(title); });
// clang-format on

double NowMs() { return emscripten_get_now(); }

// The clock in whole milliseconds, for the cursor's blink.
uint64_t NowWholeMs() { return static_cast<uint64_t>(NowMs()); }

EM_BOOL KeyDown(int, const EmscriptenKeyboardEvent* e, void*) {
  if (!active) return EM_FALSE;
  return active->OnKeyDown(e->code, e->key, e->shiftKey, e->ctrlKey, e->altKey) ? EM_TRUE : EM_FALSE;
}

EM_BOOL MouseMove(int, const EmscriptenMouseEvent* e, void*) {
  if (active) active->OnMouseMove(static_cast<int>(e->movementX), static_cast<int>(e->movementY));
  return EM_FALSE;
}

EM_BOOL MouseButton(int, const EmscriptenMouseEvent* e, void*) {
  if (active) active->OnMouseButtons(e->buttons);
  return EM_FALSE;
}

// What the canvas shows now, to compare the machine's screen with.
struct Shown {
  bool valid = false;
  VideoMode mode = VideoMode::Text;
  std::vector<uint8_t> page = std::vector<uint8_t>(kPageSize);
  uint8_t palette[sizeof machine.palette] = {};
  TextCell text[kTextRows][kTextCols] = {};
  int cursor_x = -1, cursor_y = -1;
  bool cursor_on = false;
} shown;

std::vector<uint32_t> argb = std::vector<uint32_t>(kTextPixelWidth * kTextPixelHeight);

// A rectangle of pixels; empty when w is 0.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

// The smallest box holding every page pixel that differs from what the canvas shows.
Box ChangedBox(const uint8_t* shown_page, const uint8_t* page) {
  int first = 0;
  while (first < kPageHeight &&
         std::memcmp(shown_page + first * kPageWidth, page + first * kPageWidth, kPageWidth) == 0)
    first++;
  if (first == kPageHeight) return {};
  int last = kPageHeight - 1;
  while (last > first &&
         std::memcmp(shown_page + last * kPageWidth, page + last * kPageWidth, kPageWidth) == 0)
    last--;
  int left = kPageWidth, right = -1;
  for (int y = first; y <= last; y++) {
    const uint8_t* a = shown_page + y * kPageWidth;
    const uint8_t* b = page + y * kPageWidth;
    int l = 0;
    while (l < left && a[l] == b[l]) l++;
    left = l;
    int r = kPageWidth - 1;
    while (r > right && a[r] == b[r]) r--;
    right = r;
  }
  return {left, first, right - left + 1, last - first + 1};
}

// An ARGB word as the word whose bytes in memory are the canvas's R, G, B, A.
uint32_t RgbaWord(uint32_t argb) {
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFF) | ((argb & 0xFF) << 16);
}

// ARGB words to the canvas's byte order, in place.
void ToRgba(uint32_t* px, int n) {
  for (int i = 0; i < n; i++) px[i] = RgbaWord(px[i]);
}

// The box of the page (null: black) through the colour table into RGBA bytes, as the canvas
// takes them, at the same place in out (kPageWidth pixels a row).
void PageBoxToRgba(const uint8_t* page, const uint8_t* palette, const Box& box, uint32_t* out) {
  uint32_t lut[256];
  for (int i = 0; i < 256; i++) lut[i] = RgbaWord(page ? PaletteArgb(palette, i) : 0xFF000000u);
  for (int y = box.y; y < box.y + box.h; y++) {
    uint32_t* row = out + y * kPageWidth;
    if (!page) {
      for (int x = box.x; x < box.x + box.w; x++) row[x] = lut[0];
      continue;
    }
    const uint8_t* src = page + y * kPageWidth;
    for (int x = box.x; x < box.x + box.w; x++) row[x] = lut[src[x]];
  }
}

}  // namespace

// For the page's tests: how many key bytes wait to be read, how many frames the machine
// ran, and how often a still picture waited for input.
extern "C" EMSCRIPTEN_KEEPALIVE int kob_keys_waiting() { return machine.key_count; }
extern "C" EMSCRIPTEN_KEEPALIVE double kob_frames_run() { return static_cast<double>(pacer.Frames()); }
extern "C" EMSCRIPTEN_KEEPALIVE unsigned kob_idle_waits() { return idle_waits; }

void WebBackend::Open() {
  active = this;
  emscripten_set_keydown_callback(kCanvas, nullptr, EM_TRUE, KeyDown);
  emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, MouseMove);
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, MouseButton);
  emscripten_set_mouseup_callback(kCanvas, nullptr, EM_TRUE, MouseButton);
}

bool WebBackend::OnKeyDown(const char* code, const char* key, bool shift, bool ctrl, bool alt) {
  const DosKeyBytes bytes = TranslateBrowserKey({code, key, shift, ctrl, alt});
  // A two-byte key enters the buffer whole or not at all.
  if (bytes.count > 0 && kKeyQueueSize - machine.key_count >= bytes.count)
    for (int i = 0; i < bytes.count; i++) PushKeyByte(bytes.bytes[i]);
  if (bytes.count > 0) kob_wake();
  return bytes.handled;
}

void WebBackend::OnMouseMove(int dx, int dy) {
  if (!captured_) return;
  double w = 0, h = 0;
  emscripten_get_element_css_size(kCanvas, &w, &h);
  int page_dx = 0, page_dy = 0;
  motion_.Scale(dx, dy, PageScale(static_cast<int>(w), static_cast<int>(h)), &page_dx, &page_dy);
  if (page_dx != 0 || page_dy != 0) AddMouseMotion(page_dx, page_dy);
  kob_wake();
}

void WebBackend::OnMouseButtons(int buttons) {
  if (!captured_) return;
  SetMouseButtons(buttons & 7);
  kob_wake();
}

bool WebBackend::Present() {
  const bool text = machine.mode == VideoMode::Text;
  const bool cursor_on = text && CursorPhaseOn(NowWholeMs());
  const bool same_mode = shown.valid && shown.mode == machine.mode;
  machine.picture_changed = false;
  if (text) {
    if (same_mode && shown.cursor_on == cursor_on && shown.cursor_x == machine.cursor_x &&
        shown.cursor_y == machine.cursor_y && std::memcmp(shown.text, machine.text, sizeof shown.text) == 0)
      return false;
    std::memcpy(shown.text, machine.text, sizeof shown.text);
    shown.cursor_x = machine.cursor_x;
    shown.cursor_y = machine.cursor_y;
    shown.cursor_on = cursor_on;
    RenderTextScreen(machine, cursor_on, argb.data(), kTextPixelWidth);
    ToRgba(argb.data(), kTextPixelWidth * kTextPixelHeight);
    kob_put_box(reinterpret_cast<const uint8_t*>(argb.data()), kTextPixelWidth, kTextPixelHeight, 0, 0,
                kTextPixelWidth, kTextPixelHeight);
  } else {
    const uint8_t* page = PageMemory(VisiblePageOffs);
    const bool all =
        !same_mode || !page || std::memcmp(shown.palette, machine.palette, sizeof shown.palette) != 0;
    const Box box = all ? Box{0, 0, kPageWidth, kPageHeight} : ChangedBox(shown.page.data(), page);
    if (box.w == 0) return false;
    if (page)
      std::memcpy(shown.page.data() + box.y * kPageWidth, page + box.y * kPageWidth,
                  static_cast<size_t>(box.h) * kPageWidth);
    else std::memset(shown.page.data(), 0, kPageSize);
    std::memcpy(shown.palette, machine.palette, sizeof shown.palette);
    PageBoxToRgba(page, machine.palette, box, argb.data());
    kob_put_box(reinterpret_cast<const uint8_t*>(argb.data()), kPageWidth, kPageHeight, box.x, box.y, box.w,
                box.h);
  }
  shown.mode = machine.mode;
  shown.valid = true;
  return true;
}

void WebBackend::Poll() {
  // Key and mouse events arrive through the callbacks while the program waits; nothing to
  // fetch here.
}

void WebBackend::WaitForKey() {
  SetMouseCapture(false);
  PersistFilesIfChanged();
  for (;;) {
    Present();
    if (KeyWaiting()) break;
    kob_wait_event(machine.mode == VideoMode::Text ? MsToNextBlink(NowWholeMs()) : kIdleWaitMs);
  }
}

void WebBackend::WaitForRetrace() {
  SetMouseCapture(false);
  PersistFilesIfChanged();
  const bool drawn = Present();
  // A frame whose state moved counts as moving even when it showed nothing new, as on the
  // desktop: a spin turned away from the eye keeps its pace.
  const bool moved = TakeStateMoved();
  switch (pacer.AfterFrame(NowMs(), drawn || moved, KeyWaiting(), machine.mode == VideoMode::Graphics)) {
    case WebFrameWait::kNone: break;
    case WebFrameWait::kAnimationFrame: kob_frame_from(pacer.DueAt()); break;
    case WebFrameWait::kIdle: {
      // No animation frames while still: a timer, or the first key or mouse event, ends it.
      idle_waits++;
      const bool woken = kob_wait_event(WebPacer::IdleMs()) != 0;
      pacer.IdleEnded(NowMs(), woken);
      break;
    }
  }
}

void WebBackend::Delay(unsigned ms) {
  const double end = NowMs() + ms;
  for (double now = NowMs(); now < end; now = NowMs()) {
    Present();
    emscripten_sleep(static_cast<unsigned>(end - now) + 1 > kBlinkMs ? kBlinkMs
                                                                     : static_cast<unsigned>(end - now) + 1);
  }
  Present();
}

void WebBackend::WaitForMouse() {
  Present();
  kob_wait_event(kMouseWaitMs);
}

void WebBackend::SetMouseCapture(bool on) {
  if (on == captured_) return;
  captured_ = on;
  motion_.Reset();
  if (on) emscripten_request_pointerlock(kCanvas, EM_TRUE);
  else emscripten_exit_pointerlock();
}

void WebBackend::SetSpeaker(unsigned hz) { kob_speaker(hz); }

void WebBackend::SetTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  kob_set_title(title_.c_str());
}
