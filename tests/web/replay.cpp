// kob_replay FOLDER KEYS OUT: runs the editor on the headless machine in FOLDER with the key
// bytes of the file KEYS, and writes what the screen shows at the end as a PPM picture (the
// page at 320x240, or the text screen at 720x400; OUT.cursor.ppm too for a text screen, with
// the blinking cursor shown), and each dot's screen position to OUT.dots ("x y" a line). The
// web page's tests compare its canvas with these and click dots where they are.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/editor.h"
#include "platform/common/screen_image.h"
#include "platform/dos/xlib.h"
#include "platform/headless/headless.h"
#include "platform/machine/backend.h"
#include "platform/machine/machine.h"
#include "state/state.h"

namespace {

bool WritePpm(const std::string& path, const std::vector<uint32_t>& argb, int w, int h) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  for (uint32_t p : argb) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kob_replay FOLDER KEYS OUT.ppm\n");
    return 2;
  }
  std::ifstream keys_file(argv[2], std::ios::binary);
  if (!keys_file) {
    std::fprintf(stderr, "kob_replay: cannot read %s\n", argv[2]);
    return 2;
  }
  const std::string keys((std::istreambuf_iterator<char>(keys_file)), std::istreambuf_iterator<char>());
  const std::string out = argv[3];
  if (chdir(argv[1]) != 0) {
    std::perror("kob_replay: the folder");
    return 2;
  }
  ResetMachine();
  HeadlessBackend backend;
  backend.PushKeys(keys);
  backend.idle_retrace_limit = 30;  // the picture is still by then
  InstallBackend(&backend);
  try {
    KobMain();
  } catch (const ScriptExhausted&) {
  }
  bool ok;
  if (machine.mode == VideoMode::Text) {
    std::vector<uint32_t> px(kTextPixelWidth * kTextPixelHeight);
    RenderTextScreen(machine, false, px.data(), kTextPixelWidth);
    ok = WritePpm(out, px, kTextPixelWidth, kTextPixelHeight);
    RenderTextScreen(machine, true, px.data(), kTextPixelWidth);
    ok = ok && WritePpm(out + ".cursor.ppm", px, kTextPixelWidth, kTextPixelHeight);
  } else {
    std::vector<uint32_t> px(kPageSize);
    RenderPage(PageMemory(VisiblePageOffs), machine.palette, px.data(), kPageWidth);
    ok = WritePpm(out, px, kPageWidth, kPageHeight);
  }
  std::FILE* dots = std::fopen((out + ".dots").c_str(), "w");
  if (dots) {
    for (int i = 0; i < NumOfDots && i < kMaxDots; i++)
      std::fprintf(dots, "%d %d\n", DotObject[i].sx, DotObject[i].sy);
    ok = std::fclose(dots) == 0 && ok;
  } else {
    ok = false;
  }
  InstallBackend(nullptr);
  if (!ok) std::fprintf(stderr, "kob_replay: cannot write %s\n", out.c_str());
  return ok ? 0 : 1;
}
