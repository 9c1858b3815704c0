// Placeholder bodies until the platform layer lands.
#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "platform/mouse.h"
#include "platform/speaker.h"
#include "platform/xlib.h"

// Both offsets start at 0, and x_page_flip leaves them there.
unsigned VisiblePageOffs = 0, HiddenPageOffs = 0;
void x_text_init() {}
void x_set_mode(int, int) {}
void x_set_doublebuffer(int) {}
void x_page_flip(int, int) {}
void x_text_mode() {}
void x_put_pal_raw(const unsigned char*, int, int) {}
void x_put_pix(int, int, unsigned, int) {}
// Gives 0 even after x_put_pix, which stores nothing.
int x_get_pix(int, int, unsigned) { return 0; }
void x_line(int, int, int, int, int, unsigned) {}
void x_rect_fill(int, int, int, int, unsigned, int) {}
void x_triangle(int, int, int, int, int, int, int, unsigned) {}
void x_printf(int, int, unsigned, int, const char*, ...) {}
void x_bgprintf(int, int, unsigned, int, int, const char*, ...) {}
int kbhit() { return 0; }
// Returns 0 at once instead of waiting, in line with kbhit reporting no key.
int getch() { return 0; }
int getche() { return 0; }
int cprintf(const char*, ...) { return 0; }
// Ends the string at its first byte, so the caller gets an empty line; b needs room for one byte,
// whatever length is passed.
char* cgets(char* b, int) { b[0] = 0; return b; }
int cscanf(const char*, ...) { return 0; }
int mouse_int33(int, int*, int*, int*) { return 0; }
void sound(unsigned) {}
void nosound() {}
void delay(unsigned) {}
int dos_system(const char*) { return -1; }
static HeadlessBackend fallback;
static Backend* current = &fallback;
Backend& CurrentBackend() { return *current; }
// Null brings the fallback back, so current is never null. Only the pointer is kept: b must
// outlive its use here.
void InstallBackend(Backend* b) { current = b ? b : &fallback; }
void HeadlessBackend::PushKeys(const std::string&) {}
void HeadlessBackend::PushKey(uint8_t) {}
void HeadlessBackend::PushMouse(int, int, int) {}
void HeadlessBackend::Poll() {}
// Returns without waiting, so a loop around it spins.
void HeadlessBackend::WaitForKey() {}
void HeadlessBackend::WaitForRetrace() {}
void HeadlessBackend::Delay(unsigned) {}
void HeadlessBackend::WaitForMouse() {}
