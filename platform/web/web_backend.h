// The browser page: shows the machine's screen on a canvas, turns the page's key and mouse
// events into key bytes and mouse counts, and yields to the browser while the program waits
// (every wait returns to the browser's event loop through Asyncify).
#pragma once
#include <string>

#include "platform/common/motion_scaler.h"
#include "platform/machine/backend.h"

class WebBackend : public Backend {
 public:
  // Hooks the canvas's events up; the page must hold the canvas already.
  void Open();

  void Poll() override;
  void WaitForKey() override;
  void WaitForRetrace() override;
  void Delay(unsigned ms) override;
  void WaitForMouse() override;
  void SetMouseCapture(bool on) override;
  void SetSpeaker(unsigned hz) override;
  // The page's title, as the desktop's window title: set only when its text changes.
  void SetTitle(const std::string& title) override;

  // Draws the machine's screen on the canvas unless the canvas shows that picture already;
  // true when it drew.
  bool Present();

  // Event handlers, public for the C callbacks that the browser calls.
  bool OnKeyDown(const char* code, const char* key, bool shift, bool ctrl, bool alt);
  void OnMouseMove(int dx, int dy);
  void OnMouseButtons(int buttons);

 private:
  bool captured_ = false;
  std::string title_;
  MotionScaler motion_;
};
