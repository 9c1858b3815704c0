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

namespace {

constexpr char kCanvas[] = "#kob-canvas";
constexpr unsigned kIdleWaitMs = 1000;
constexpr unsigned kMouseWaitMs = 10;

WebBackend* active = nullptr;

// Copies RGBA pixels from the program's memory onto the canvas, resizing it to w x h.
// clang-format off
EM_JS(void, kob_put_image, (const uint8_t* rgba, int w, int h), {
  const canvas = document.getElementById('kob-canvas');
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
  }
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4);
  canvas.getContext('2d').putImageData(new ImageData(pixels, w, h), 0, 0);
  if (Module.kobFramePresented) Module.kobFramePresented();
});
// clang-format on

// Resolves at the browser's next animation frame.
// clang-format off
EM_ASYNC_JS(void, kob_next_frame, (), {
  await new Promise(resolve => requestAnimationFrame(() => resolve()));
});
// clang-format on

// Resolves after ms, or as soon as a key or mouse event arrives.
// clang-format off
EM_ASYNC_JS(void, kob_wait_event, (unsigned ms), {
  await new Promise(resolve => {
    const timer = setTimeout(resolve, ms);
    Module.kobWake = () => { clearTimeout(timer); resolve(); };
  });
  Module.kobWake = null;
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

// ARGB words to the canvas's R, G, B, A byte order, in place.
void ToRgba(uint32_t* px, int n) {
  for (int i = 0; i < n; i++) {
    const uint32_t p = px[i];
    px[i] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16);
  }
}

}  // namespace

// For the page's tests: how many key bytes wait to be read.
extern "C" EMSCRIPTEN_KEEPALIVE int kob_keys_waiting() { return machine.key_count; }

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

void WebBackend::Present() {
  const bool text = machine.mode == VideoMode::Text;
  const bool cursor_on = text && CursorPhaseOn(NowWholeMs());
  if (text) {
    if (shown.valid && shown.mode == VideoMode::Text && shown.cursor_on == cursor_on &&
        shown.cursor_x == machine.cursor_x && shown.cursor_y == machine.cursor_y &&
        std::memcmp(shown.text, machine.text, sizeof shown.text) == 0)
      return;
    std::memcpy(shown.text, machine.text, sizeof shown.text);
    shown.cursor_x = machine.cursor_x;
    shown.cursor_y = machine.cursor_y;
    shown.cursor_on = cursor_on;
    RenderTextScreen(machine, cursor_on, argb.data(), kTextPixelWidth);
    ToRgba(argb.data(), kTextPixelWidth * kTextPixelHeight);
    kob_put_image(reinterpret_cast<const uint8_t*>(argb.data()), kTextPixelWidth, kTextPixelHeight);
  } else {
    const uint8_t* page = PageMemory(VisiblePageOffs);
    const bool same_page = page ? std::memcmp(shown.page.data(), page, kPageSize) == 0 : false;
    if (shown.valid && shown.mode == VideoMode::Graphics && same_page &&
        std::memcmp(shown.palette, machine.palette, sizeof shown.palette) == 0)
      return;
    if (page) std::memcpy(shown.page.data(), page, kPageSize);
    std::memcpy(shown.palette, machine.palette, sizeof shown.palette);
    RenderPage(page, machine.palette, argb.data(), kPageWidth);
    ToRgba(argb.data(), kPageSize);
    kob_put_image(reinterpret_cast<const uint8_t*>(argb.data()), kPageWidth, kPageHeight);
  }
  shown.mode = machine.mode;
  shown.valid = true;
  machine.picture_changed = false;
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
  Present();
  kob_next_frame();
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
