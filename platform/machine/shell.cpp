#include "platform/machine/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/dos/conio.h"
#include "platform/dos/speaker.h"
#include "platform/host/cp437.h"
#include "platform/host/utf8.h"
#include "platform/machine/machine.h"

namespace {

// The text screen's byte for a terminal cell's character: blank for an empty cell, '?' for
// a character the code page lacks.
uint8_t ToCp437(uint32_t ch) {
  if (ch == 0 || ch == 0xFFFFFFFFu) return ' ';
  const int byte = Cp437FromUnicode(ch);
  return byte >= 0 ? static_cast<uint8_t>(byte) : '?';
}

// The 16 text-mode colours as RGB, in attribute order.
constexpr uint8_t kCgaRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) to the VGA's.
constexpr int kAnsiToCga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The shell now running, if any, for ending it on the way out without unwinding.
pid_t running_child = -1;
int running_master = -1;

// Hangs up the terminal and ends the child, by force when it does not go within 250 ms.
void EndChild(pid_t child, int master) {
  if (master >= 0) close(master);
  if (child <= 0) return;
  kill(child, SIGHUP);
  for (int i = 0; i < 25 && waitpid(child, nullptr, WNOHANG) == 0; i++) usleep(10000);
  if (waitpid(child, nullptr, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
}

struct Session {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int master = -1;
  pid_t child = -1;
  bool dirty = true;
  VTermPos cursor{0, 0};
  std::string to_shell;  // bytes for the pty not yet written
  std::string typed;     // the line typed since the last Enter, while we can follow it
  bool typed_known = true;

  ~Session() {
    if (vt) vterm_free(vt);
    running_child = -1;
    running_master = -1;
    EndChild(child, master);
  }
};

int ToCgaColour(Session& s, VTermColor colour) {
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16)
    return kAnsiToCga[colour.indexed.idx & 7] | (colour.indexed.idx & 8);
  vterm_screen_convert_color_to_rgb(s.screen, &colour);
  int best = 0, best_distance = INT32_MAX;
  for (int i = 0; i < 16; i++) {
    const int dr = colour.rgb.red - kCgaRgb[i][0], dg = colour.rgb.green - kCgaRgb[i][1],
              db = colour.rgb.blue - kCgaRgb[i][2];
    const int d = dr * dr + dg * dg + db * db;
    if (d < best_distance) best = i, best_distance = d;
  }
  return best;
}

uint8_t CellAttribute(Session& s, const VTermScreenCell& cell) {
  int fg = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? 7 : ToCgaColour(s, cell.fg);
  int bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 0 : ToCgaColour(s, cell.bg);
  if (cell.attrs.bold && fg < 8) fg |= 8;
  if (cell.attrs.reverse) std::swap(fg, bg);
  return static_cast<uint8_t>(((bg & 7) << 4) | fg);  // no blink bit: bright backgrounds dim
}

void PaintTextScreen(Session& s) {
  for (int row = 0; row < kTextRows; row++) {
    for (int col = 0; col < kTextCols; col++) {
      VTermScreenCell cell;
      if (!vterm_screen_get_cell(s.screen, VTermPos{row, col}, &cell)) continue;
      machine.text[row][col].ch = ToCp437(cell.chars[0]);
      machine.text[row][col].attr = CellAttribute(s, cell);
    }
  }
  machine.cursor_x = s.cursor.col;
  machine.cursor_y = s.cursor.row;
  machine.picture_changed = true;
}

int OnDamage(VTermRect, void* user) {
  static_cast<Session*>(user)->dirty = true;
  return 1;
}

int OnMoveCursor(VTermPos pos, VTermPos, int, void* user) {
  Session& s = *static_cast<Session*>(user);
  s.cursor = pos;
  s.dirty = true;
  return 1;
}

void OnOutput(const char* bytes, size_t len, void* user) {
  static_cast<Session*>(user)->to_shell.append(bytes, len);
}

// Starts the terminal with what the text screen shows now, so the shell carries on
// below the menu's message as it would have on the real screen.
void CarryOverTextScreen(Session& s) {
  std::string bytes;
  for (int row = 0; row < kTextRows; row++) {
    int end = kTextCols;
    while (end > 0 && machine.text[row][end - 1].ch == ' ') end--;
    if (end == 0) continue;
    bytes += "\x1b[" + std::to_string(row + 1) + ";1H";
    for (int col = 0; col < end; col++) {
      const uint8_t ch = machine.text[row][col].ch;
      AppendUtf8(bytes, ch < 0x20 || ch == 0x7F ? ' ' : UnicodeFromCp437(ch));
    }
  }
  const int row = machine.cursor_y < 0 ? 0 : machine.cursor_y >= kTextRows ? kTextRows - 1 : machine.cursor_y;
  const int col = machine.cursor_x < 0 ? 0 : machine.cursor_x >= kTextCols ? kTextCols - 1 : machine.cursor_x;
  bytes += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  vterm_input_write(s.vt, bytes.data(), bytes.size());
}

// The keys that arrive as 0 and a scan code.
bool ScanCodeKey(int scan, VTermKey& key, VTermModifier& mod) {
  mod = VTERM_MOD_NONE;
  switch (scan) {
    case 0x48: key = VTERM_KEY_UP; return true;
    case 0x50: key = VTERM_KEY_DOWN; return true;
    case 0x4B: key = VTERM_KEY_LEFT; return true;
    case 0x4D: key = VTERM_KEY_RIGHT; return true;
    case 0x47: key = VTERM_KEY_HOME; return true;
    case 0x4F: key = VTERM_KEY_END; return true;
    case 0x49: key = VTERM_KEY_PAGEUP; return true;
    case 0x51: key = VTERM_KEY_PAGEDOWN; return true;
    case 0x52: key = VTERM_KEY_INS; return true;
    case 0x53: key = VTERM_KEY_DEL; return true;
    case 0x0F:
      key = VTERM_KEY_TAB;
      mod = VTERM_MOD_SHIFT;
      return true;
    case 0x73:
      key = VTERM_KEY_LEFT;
      mod = VTERM_MOD_CTRL;
      return true;
    case 0x74:
      key = VTERM_KEY_RIGHT;
      mod = VTERM_MOD_CTRL;
      return true;
    case 0x85: key = static_cast<VTermKey>(VTERM_KEY_FUNCTION(11)); return true;
    case 0x86: key = static_cast<VTermKey>(VTERM_KEY_FUNCTION(12)); return true;
    default:
      if (scan >= 0x3B && scan <= 0x44) {
        key = static_cast<VTermKey>(VTERM_KEY_FUNCTION(scan - 0x3B + 1));
        return true;
      }
      return false;
  }
}

// "EXIT", as the menu tells the user to type, leaves the shell like "exit" does. We follow
// the line being typed; when Enter ends a line that reads EXIT while the shell itself (not
// a program it runs) owns the terminal, the line is killed with ^U and "exit" sent instead.
// This works for every shell without touching its environment or start-up files.
bool ShellOwnsTerminal(const Session& s) { return tcgetpgrp(s.master) == s.child; }

void SendEnter(Session& s) {
  size_t first = s.typed.find_first_not_of(' '), last = s.typed.find_last_not_of(' ');
  const bool exit_typed =
      s.typed_known && first != std::string::npos && s.typed.compare(first, last - first + 1, "EXIT") == 0;
  if (exit_typed && ShellOwnsTerminal(s))
    s.to_shell +=
        "\x15"
        "exit\r";
  else vterm_keyboard_key(s.vt, VTERM_KEY_ENTER, VTERM_MOD_NONE);
  s.typed.clear();
  s.typed_known = true;
}

void SendKeyByte(Session& s, int byte) {
  switch (byte) {
    case '\r': SendEnter(s); return;
    case 0x08:
    case 0x7F:
      if (!s.typed.empty()) s.typed.pop_back();
      vterm_keyboard_key(s.vt, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
      return;
    case '\t':
      s.typed_known = false;
      vterm_keyboard_key(s.vt, VTERM_KEY_TAB, VTERM_MOD_NONE);
      return;
    case 0x1B:
      s.typed_known = false;
      vterm_keyboard_key(s.vt, VTERM_KEY_ESCAPE, VTERM_MOD_NONE);
      return;
    case 0x03:  // ^C and ^U throw the line away
    case 0x15:
      s.typed.clear();
      s.typed_known = true;
      break;
    default:
      if (byte >= 0x20 && byte < 0x7F && s.typed.size() < 64) s.typed += static_cast<char>(byte);
      else s.typed_known = false;
      break;
  }
  vterm_keyboard_unichar(s.vt, UnicodeFromCp437(static_cast<uint8_t>(byte)), VTERM_MOD_NONE);
}

bool TakeKeys(Session& s) {
  bool any = false;
  while (kbhit()) {
    any = true;
    const int byte = getch() & 0xFF;
    if (byte != 0) {
      SendKeyByte(s, byte);
      continue;
    }
    if (!kbhit()) continue;  // a lone 0 byte: nothing to send
    VTermKey key;
    VTermModifier mod;
    if (ScanCodeKey(getch() & 0xFF, key, mod)) {
      s.typed_known = false;
      vterm_keyboard_key(s.vt, key, mod);
    }
  }
  return any;
}

void FlushToShell(Session& s) {
  while (!s.to_shell.empty()) {
    const ssize_t n = write(s.master, s.to_shell.data(), s.to_shell.size());
    if (n <= 0) return;  // full (or gone): try again next round
    s.to_shell.erase(0, static_cast<size_t>(n));
  }
}

// Feeds the shell's output to the terminal. False once the terminal has hung up.
bool TakeOutput(Session& s, bool& any) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(s.master, buffer, sizeof buffer);
    if (n > 0) {
      vterm_input_write(s.vt, buffer, static_cast<size_t>(n));
      any = true;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    return false;  // EIO or end of file: every holder of the terminal has gone
  }
}

// The pty hands the shell's last output over a moment after the shell has gone; wait for
// the hang-up (or a short quiet spell, if something else still holds the terminal).
void DrainLastOutput(Session& s, bool& hung_up) {
  while (!hung_up) {
    pollfd p{s.master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) return;
    bool any = false;
    hung_up = !TakeOutput(s, any);
  }
}

bool ShellHasExited(Session& s) {
  const pid_t r = waitpid(s.child, nullptr, WNOHANG);
  if (r == 0) return false;
  s.child = running_child = -1;  // reaped (or not ours to wait for)
  return true;
}

// Forks the shell on a new pseudo-terminal of 25 x 80. A pipe closed on exec tells us
// whether the exec worked: it carries the child's errno only when it failed.
bool StartShell(Session& s) {
  const char* env_shell = std::getenv("SHELL");
  const std::string shell = env_shell && *env_shell ? env_shell : "/bin/sh";
  int status_pipe[2];
  if (pipe2(status_pipe, O_CLOEXEC) != 0) return false;
  winsize size{};
  size.ws_row = kTextRows;
  size.ws_col = kTextCols;
  const pid_t pid = forkpty(&s.master, nullptr, nullptr, &size);
  if (pid < 0) {
    close(status_pipe[0]);
    close(status_pipe[1]);
    return false;
  }
  if (pid == 0) {
    close(status_pipe[0]);
    setenv("TERM", "xterm", 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    // The shell gets a clean start: none of our descriptors (window, sound), no signal
    // dispositions or blocked signals of ours.
    if (status_pipe[1] > 3) close_range(3, static_cast<unsigned>(status_pipe[1]) - 1, 0);
    close_range(static_cast<unsigned>(status_pipe[1]) + 1, ~0U, 0);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGHUP, SIGXFSZ, SIGALRM})
      signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const char* slash = std::strrchr(shell.c_str(), '/');
    execl(shell.c_str(), slash ? slash + 1 : shell.c_str(), static_cast<char*>(nullptr));
    const int error = errno;
    (void)!write(status_pipe[1], &error, sizeof error);
    _exit(127);
  }
  s.child = running_child = pid;
  running_master = s.master;
  close(status_pipe[1]);
  int error = 0;
  ssize_t n;
  do n = read(status_pipe[0], &error, sizeof error);
  while (n < 0 && errno == EINTR);
  close(status_pipe[0]);
  if (n > 0) return false;  // the destructor reaps the child
  fcntl(s.master, F_SETFL, fcntl(s.master, F_GETFL) | O_NONBLOCK);
  return true;
}

}  // namespace

int RunCommandShell() {
  Session s;
  s.vt = vterm_new(kTextRows, kTextCols);
  if (!s.vt) return 1;
  vterm_set_utf8(s.vt, 1);
  vterm_output_set_callback(s.vt, OnOutput, &s);
  s.screen = vterm_obtain_screen(s.vt);
  static const VTermScreenCallbacks callbacks = {OnDamage, nullptr, OnMoveCursor, nullptr,
                                                 nullptr,  nullptr, nullptr,      nullptr};
  vterm_screen_set_callbacks(s.screen, &callbacks, &s);
  vterm_screen_reset(s.screen, 1);
  CarryOverTextScreen(s);
  if (!StartShell(s)) return 1;

  bool hung_up = false;
  for (;;) {
    bool any = false;
    const bool exited = ShellHasExited(s);
    if (!hung_up) hung_up = !TakeOutput(s, any);
    if (exited) DrainLastOutput(s, hung_up);
    vterm_screen_flush_damage(s.screen);
    if (s.dirty) {
      PaintTextScreen(s);
      s.dirty = false;
    }
    if (exited) break;
    if (TakeKeys(s)) any = true;
    FlushToShell(s);
    if (!any) {
      // Idle: wait on the shell's output itself, so that no backend's wait can spin.
      pollfd output = {s.master, POLLIN, 0};
      poll(&output, 1, 10);
    }
    delay(1);
  }
  return 0;
}

void EndCommandShell() {
  const pid_t child = running_child;
  const int master = running_master;
  running_child = -1;
  running_master = -1;
  EndChild(child, master);
}
