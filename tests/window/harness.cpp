/*
 * Runs the program under test in an Xvfb server of its own and lets a test type into it, look at
 * its window and read its exit status. The constructor starts the server, opens the trace FIFO,
 * then starts the program and finds its window; the destructor takes these down, program first.
 * Input and screenshots go through command-line tools started by Run, with libX11 for the rest.
 * Input methods add to bytes_sent_, ReadTrace counts the keys taken and the presents, and Settle
 * compares them to know when a fresh screenshot shows the result of the input.
 */
#include "harness.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/temp_root.h"

namespace {

using Clock = std::chrono::steady_clock;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// The pointers refer into args, so args must outlive the result and stay unchanged. The closing
// null is what execvp takes as the end of the list.
std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Waits up to timeout_ms for the child; its status as the shell would report it, or -1.
int WaitChild(pid_t pid, int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    // WNOHANG makes this a poll, so that the deadline can be kept. The child is asked before the
    // clock is looked at, so one that has already ended is reaped even with a timeout of 0.
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // Death by signal 9 gives 137, which keeps it apart from an ordinary exit status of 9.
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (r < 0 || Clock::now() >= end) return -1;
    SleepMs(5);
  }
}

// Asks with SIGTERM, and after two seconds without an end uses SIGKILL. A pid of 0 or -1 must not
// reach kill, where it means a whole process group or every process we may signal; -1 is also what
// a failed fork leaves behind.
void EndChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (WaitChild(pid, 2000) == -1) {
    kill(pid, SIGKILL);
    WaitChild(pid, 2000);
  }
}

// Reads everything from fd until the writer closes it or timeout_ms passes.
std::string ReadAll(int fd, int timeout_ms) {
  std::string out;
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  char buf[65536];
  for (;;) {
    // Taken anew each round, so the timeout bounds the whole read and not each wait. Whatever
    // arrived before it is still returned.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Writes to the image only once the header and the length have been checked, so a failure leaves
// the earlier picture in place.
bool ParsePpm(const std::string& data, Image* image) {
  // P6, then width, height and the maximum value, separated by blanks and # comments.
  size_t pos = 0;
  auto next_number = [&](int* value) {
    for (;;) {
      while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) pos++;
      if (pos < data.size() && data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') pos++;
        // After a comment there may be more blanks or another comment, so skipping starts over.
        continue;
      }
      break;
    }
    if (pos >= data.size() || !std::isdigit(static_cast<unsigned char>(data[pos]))) return false;
    *value = 0;
    while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos])))
      *value = *value * 10 + (data[pos++] - '0');
    return true;
  };
  if (data.compare(0, 2, "P6") != 0) return false;
  pos = 2;
  int w = 0, h = 0, max = 0;
  // A maximum of 255 means one byte per sample, which the size below relies on.
  if (!next_number(&w) || !next_number(&h) || !next_number(&max) || max != 255) return false;
  pos++;  // the single blank after the maximum
  // Three bytes per pixel: 320 x 240 needs 230400. Data that falls short is refused, bytes beyond
  // it are ignored.
  const size_t size = static_cast<size_t>(w) * h * 3;
  if (data.size() < pos + size) return false;
  image->width = w;
  image->height = h;
  image->rgb.assign(data.begin() + static_cast<long>(pos), data.begin() + static_cast<long>(pos + size));
  return true;
}

// libX11, opened at run time, for what xdotool cannot do here: asking a window to close as
// a window manager would, reading the NumLock light, and pressing a key at a known moment.
struct X11 {
  // Must stay the first member: members are initialised in the order they are declared, and the
  // Get calls below use it.
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  template <typename F>
  F Get(const char* name) const {
    // A missing library or symbol gives a null pointer; callers test ok() before they call through
    // any of them.
    return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
  }
  decltype(&XOpenDisplay) open = Get<decltype(&XOpenDisplay)>("XOpenDisplay");
  decltype(&XCloseDisplay) close = Get<decltype(&XCloseDisplay)>("XCloseDisplay");
  decltype(&XInternAtom) atom = Get<decltype(&XInternAtom)>("XInternAtom");
  decltype(&XSendEvent) send = Get<decltype(&XSendEvent)>("XSendEvent");
  decltype(&XFlush) flush = Get<decltype(&XFlush)>("XFlush");
  decltype(&XkbGetNamedIndicator) indicator = Get<decltype(&XkbGetNamedIndicator)>("XkbGetNamedIndicator");
  decltype(&XSync) sync = Get<decltype(&XSync)>("XSync");
  decltype(&XStringToKeysym) keysym = Get<decltype(&XStringToKeysym)>("XStringToKeysym");
  decltype(&XKeysymToKeycode) keycode = Get<decltype(&XKeysymToKeycode)>("XKeysymToKeycode");
  bool ok() const { return open && close && atom && send && flush && indicator && sync && keysym && keycode; }
  ~X11() {
    if (lib) dlclose(lib);
  }
};

// The XTEST extension's fake key event, as xdotool sends keys.
struct XTest {
  void* lib = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
  using FakeKey = int (*)(::Display*, unsigned keycode, Bool press, unsigned long delay);
  FakeKey fake_key = lib ? reinterpret_cast<FakeKey>(dlsym(lib, "XTestFakeKeyEvent")) : nullptr;
  ~XTest() {
    if (lib) dlclose(lib);
  }
};

}  // namespace

std::string ToString(const Rgb& c) {
  // Seven characters such as "#ff0000" and the closing null.
  char s[8];
  std::snprintf(s, sizeof s, "#%02x%02x%02x", c.r, c.g, c.b);
  return s;
}

Rgb Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  return {p[0], p[1], p[2]};
}

// --- Session

WindowSession::WindowSession(const std::string& working_dir, const std::string& binary,
                             const std::string& screen) {
  // A step that fails leaves its reason in error_ and the rest is skipped; the destructor copes
  // with a half-started session.
  if (!StartServer(screen)) return;
  if (!StartProgram(working_dir, binary)) return;
}

WindowSession::~WindowSession() {
  // The program is a client of the server, so it goes first; the other way round it would see its
  // display die.
  StopProgram();
  StopServer();
}

// The first free display of KOB_TEST_DISPLAYS ("first-last"), or one the server picks.
bool WindowSession::StartServer(const std::string& screen) {
  const char* range = std::getenv("KOB_TEST_DISPLAYS");
  int first = -1, last = -1;
  // "200-299" gives two numbers and passes; "200" gives one and is refused. Unset or empty leaves
  // first at -1, and the server then picks the display.
  if (range && *range && (std::sscanf(range, "%d-%d", &first, &last) != 2 || first < 0 || last < first)) {
    error_ = std::string("KOB_TEST_DISPLAYS is not a range such as 200-299: ") + range;
    return false;
  }
  if (first < 0) return StartServerOn(-1, screen);
  for (int display = first; display <= last; display++)
    if (StartServerOn(display, screen)) return true;
  // Replaces the message of the last attempt, which would speak of one display only.
  error_ = "no display of " + std::string(range) + " is free (or Xvfb is not installed)";
  return false;
}

bool WindowSession::StartServerOn(int display, const std::string& screen) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  server_ = fork();
  if (server_ == 0) {
    // The pipe was made close-on-exec; clearing that on the child's write end lets it survive
    // execvp, while the read end closes by itself.
    fcntl(fds[1], F_SETFD, 0);  // the server writes its display number here
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    // -displayfd: the server names its display once it accepts clients; given a display of
    // its own that is taken, it ends instead.
    // -noreset: otherwise it resets NumLock whenever its last client leaves.
    const std::string fd = std::to_string(fds[1]), name = ":" + std::to_string(display);
    std::vector<std::string> args = {"Xvfb",         "-displayfd", fd,          "-screen", "0",
                                     screen + "x24", "-noreset",   "-nolisten", "tcp"};
    // The display name goes right after the program name. Without it, -displayfd has the server
    // choose a free number.
    if (display >= 0) args.insert(args.begin() + 1, name);
    std::vector<char*> argv = Argv(args);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and buffered output copied
    // from the test process; the pipe closes with nothing written, which the parent reads as a
    // failed start.
    _exit(127);
  }
  // While our own copy of the write end is open, ReadAll would never see the end of the pipe and
  // would wait out its ten seconds.
  close(fds[1]);
  const std::string number = Trim(ReadAll(fds[0], 10000));
  close(fds[0]);
  if (server_ < 0 || number.empty()) {
    EndChild(server_);
    server_ = -1;
    error_ = "Xvfb did not start (is the xvfb package installed?)";
    return false;
  }
  display_ = std::atoi(number.c_str());
  return true;
}

bool WindowSession::StartProgram(const std::string& dir, const std::string& binary) {
  std::string path = TempPattern("kob-window-output");
  // mkostemp fills in the pattern in place, so path is the real file name from here on. Output
  // goes to files, so the program cannot block on a pipe that nobody reads.
  const int out = mkostemp(path.data(), O_CLOEXEC);
  if (out < 0) {
    error_ = "cannot create the output file";
    return false;
  }
  // Noted as soon as the file exists, so StopProgram removes it even if a later step fails.
  output_path_ = path;
  std::string error_path = TempPattern("kob-window-errors");
  const int err = mkostemp(error_path.data(), O_CLOEXEC);
  if (err < 0) {
    close(out);
    error_ = "cannot create the output file";
    return false;
  }
  error_path_ = error_path;
  // Comes before the fork because the program opens the FIFO for writing and the read end has to
  // be there already.
  if (!StartTrace()) {
    close(out);
    close(err);
    return false;
  }
  const std::string display = DisplayName();
  program_ = fork();
  if (program_ == 0) {
    // The copies made by dup2 are not close-on-exec, so descriptors 1 and 2 stay open in the
    // program while out and err close.
    dup2(out, 1);
    dup2(err, 2);
    // The folder changes before execl, so a relative binary path is looked up from dir.
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("DISPLAY", display.c_str(), 1);
    // Either variable could lead SDL to another video driver than X11 on our server.
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound card on test machines
    setenv("KOB_TRACE", trace_path_.c_str(), 1);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out);
  close(err);
  std::string id;
  // Matches both "KOB" and "KOB - ship.k10". --sync waits until such a window exists, so timeout
  // ends the wait if none comes.
  Run({"timeout", "10", "xdotool", "search", "--sync", "--name", "^KOB( - .*)?$"}, &id);
  id = Trim(id);
  // xdotool prints one id per line; with several matches the first is used.
  if (id.find('\n') != std::string::npos) id = id.substr(0, id.find('\n'));
  if (id.empty()) {
    error_ = "no window named KOB appeared; program output: " + Output();
    return false;
  }
  window_ = id;
  // No window manager runs here: give the window the keyboard and put the pointer on it.
  Run({"timeout", "5", "xdotool", "windowfocus", "--sync", window_});
  Run({"xdotool", "mousemove", "--window", window_, "100", "100"});
  return true;
}

void WindowSession::StopProgram() {
  // An exit_status_ of -2 means the status has not been read yet. Once it has, the pid may belong
  // to another process and must not be signalled.
  if (program_ > 0 && exit_status_ == -2) EndChild(program_);
  program_ = -1;
  // The reader runs until the program has ended, so the program does not block on a full FIFO
  // while it shuts down.
  StopTrace();
  if (!output_path_.empty()) std::remove(output_path_.c_str());
  if (!error_path_.empty()) std::remove(error_path_.c_str());
  output_path_.clear();
  error_path_.clear();
}

// The trace is a FIFO, drained all the time by a thread of ours: no file grows (a program
// run under a file-size limit could not write one), and the program never waits on a full
// pipe. The read end is open before the program starts, so its open does not wait either.
bool WindowSession::StartTrace() {
  std::string dir = TempPattern("kob-window-trace");
  if (!mkdtemp(dir.data())) {
    error_ = "cannot create the trace folder";
    return false;
  }
  // Set before mkfifo, so that StopTrace removes the folder even if the FIFO cannot be made.
  trace_path_ = std::string(dir) + "/trace";
  if (mkfifo(trace_path_.c_str(), 0600) != 0 ||
      (trace_fd_ = open(trace_path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    error_ = "cannot create the trace FIFO";
    return false;
  }
  trace_stop_ = false;
  trace_reader_ = std::thread([this] {
    char buf[4096];
    while (!trace_stop_) {
      pollfd p{trace_fd_, POLLIN, 0};
      // The 20 ms limit lets the loop notice trace_stop_ when no data comes.
      poll(&p, 1, 20);
      const ssize_t n = read(trace_fd_, buf, sizeof buf);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(trace_mutex_);
        trace_incoming_.append(buf, static_cast<size_t>(n));
      } else {
        // With no writer left, poll reports the hang-up at once; the pause keeps the loop from
        // spinning.
        SleepMs(5);  // no writer yet, or none any more
      }
    }
  });
  return true;
}

void WindowSession::StopTrace() {
  if (trace_reader_.joinable()) {
    trace_stop_ = true;
    // The thread reads from trace_fd_, so it must be finished before the descriptor is closed.
    trace_reader_.join();
  }
  if (trace_fd_ >= 0) close(trace_fd_);
  trace_fd_ = -1;
  if (!trace_path_.empty()) {
    std::remove(trace_path_.c_str());
    // The folder is the path up to its last slash; rmdir needs it empty, hence the FIFO goes
    // first.
    rmdir(trace_path_.substr(0, trace_path_.rfind('/')).c_str());
  }
  trace_path_.clear();
}

void WindowSession::StopServer() {
  EndChild(server_);
  server_ = -1;
}

// Runs a tool on our display and waits for it. Returns its exit status, 127 if it could not be
// started, and -1 if there was no pipe or no status in time. Its error output is dropped.
int WindowSession::Run(const std::vector<std::string>& args, std::string* out) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const std::string display = DisplayName();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 2);
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv = Argv(args);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string text = ReadAll(fds[0], 30000);
  close(fds[0]);
  const int status = WaitChild(pid, 30000);
  if (out) *out = std::move(text);
  return status;
}

// --- Input

void WindowSession::Keys(const std::string& text) {
  // One key byte per character: UTF-8 continuation bytes start no character of their own.
  bytes_sent_ += static_cast<size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
  Run({"xdotool", "type", "--delay", "40", text});
}

// bytes is the number of key bytes the program will report as taken, 0 for a key the platform
// handles itself, such as Print. Too high a number makes Settle time out; too low a one lets it
// return before the key has been handled.
void WindowSession::Key(const std::string& keysyms, int bytes) {
  bytes_sent_ += static_cast<size_t>(bytes);
  Run({"xdotool", "key", keysyms});
}

// A key code names the physical key, so the state of NumLock decides what it means to the program.
void WindowSession::KeypadKey(int keycode, int bytes) {
  bytes_sent_ += static_cast<size_t>(bytes);
  Run({"xdotool", "key", std::to_string(keycode)});
}

// Sends the key from this process, so that the time returned lies directly before the press and
// does not include starting xdotool.
std::chrono::steady_clock::time_point WindowSession::KeyNow(const std::string& keysym) {
  bytes_sent_++;
  X11 x;
  XTest xtest;
  ::Display* d = x.ok() && xtest.fake_key ? x.open(DisplayName().c_str()) : nullptr;
  if (!d) return Clock::now();
  const unsigned code = x.keycode(d, x.keysym(keysym.c_str()));
  // Waits until the server has handled all earlier requests, so their cost is not part of the time
  // measured from here.
  x.sync(d, False);
  const auto pressed = Clock::now();
  xtest.fake_key(d, code, True, 0);
  xtest.fake_key(d, code, False, 0);
  x.flush(d);
  x.close(d);
  return pressed;
}

bool WindowSession::NumLockOn() {
  X11 x;
  // False also stands for a library or display that could not be opened.
  if (!x.ok()) return false;
  ::Display* d = x.open(DisplayName().c_str());
  if (!d) return false;
  Bool on = False;
  x.indicator(d, x.atom(d, "Num Lock", False), nullptr, &on, nullptr, nullptr);
  x.close(d);
  return on;
}

void WindowSession::SetNumLock(bool on) {
  // The key toggles the lock, so it is pressed only when the state differs.
  if (NumLockOn() != on) Run({"xdotool", "key", "Num_Lock"});
}

void WindowSession::MouseMove(int dx, int dy) {
  // After "--" a negative offset such as -5 is not taken for an option.
  Run({"xdotool", "mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
}

void WindowSession::Click(int button) { Run({"xdotool", "click", std::to_string(button)}); }

// --- The window

std::string WindowSession::WindowName() {
  std::string name;
  Run({"xdotool", "getwindowname", window_}, &name);
  return Trim(name);
}

bool WindowSession::WindowSize(int* width, int* height) {
  std::string shell;
  if (Run({"xdotool", "getwindowgeometry", "--shell", window_}, &shell) != 0) return false;
  std::istringstream lines(shell);
  std::string line;
  *width = *height = -1;
  while (std::getline(lines, line)) {
    // The tool prints lines such as WIDTH=960; the number starts after the 6 characters of the
    // name. A line that is missing leaves -1, and the result is false.
    if (line.rfind("WIDTH=", 0) == 0) *width = std::atoi(line.c_str() + 6);
    if (line.rfind("HEIGHT=", 0) == 0) *height = std::atoi(line.c_str() + 7);
  }
  return *width > 0 && *height > 0;
}

void WindowSession::Resize(int width, int height) {
  Run({"xdotool", "windowsize", "--sync", window_, std::to_string(width), std::to_string(height)});
}

// --- Output

bool WindowSession::Screenshot() {
  std::string ppm;
  // A depth of 8 gives the maximum of 255 that ParsePpm demands. On failure image_ keeps the
  // previous screenshot.
  if (window_.empty() || Run({"import", "-window", window_, "-depth", "8", "ppm:-"}, &ppm) != 0) return false;
  return ParsePpm(ppm, &image_);
}

Rgb WindowSession::WindowPixel(int x, int y) const { return image_.At(x, y); }

namespace {

// Where a logical_w x logical_h picture lands in a w x h window, aspect kept and centred,
// as SDL's logical size places it.
struct Placement {
  double left, top, scale;
};

Placement Place(int w, int h, int logical_w, int logical_h) {
  // The smaller ratio lets the whole picture fit. For 320 x 240 in 1280 x 1024 the ratios are 4
  // and 4.27: the scale is 4, left is 0 and top is (1024 - 960) / 2 = 32.
  const double scale = std::min(static_cast<double>(w) / logical_w, static_cast<double>(h) / logical_h);
  return {(w - logical_w * scale) / 2, (h - logical_h * scale) / 2, scale};
}

}  // namespace

Rgb WindowSession::PagePixel(int x, int y) const {
  const Placement p = Place(image_.width, image_.height, 320, 240);
  // Half a pixel is added to sample the middle of the enlarged pixel. In a 960 x 720 window page x
  // = 160 covers columns 480 to 482, and 160.5 * 3 = 481.5 gives 481.
  return image_.At(static_cast<int>(p.left + (x + 0.5) * p.scale),
                   static_cast<int>(p.top + (y + 0.5) * p.scale));
}

Rgb WindowSession::TextPixel(int x, int y) const {
  const Placement p = Place(image_.width, image_.height, 720, 540);
  // The 400 text rows are stretched to 540. In a 960 x 720 window row 392 lands at 392.5 * 1.35 *
  // 4/3 = 706.5, so window row 706.
  const double stretch = 540.0 / 400.0;
  return image_.At(static_cast<int>(p.left + (x + 0.5) * p.scale),
                   static_cast<int>(p.top + (y + 0.5) * stretch * p.scale));
}

bool WindowSession::WaitFor(const std::function<bool()>& condition, int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The condition sees a new screenshot each time, so it can use PagePixel or LastImage
    // directly. A failed screenshot counts as not yet, and one check is made even with a timeout
    // of 0.
    if (Screenshot() && condition()) return true;
    if (Clock::now() >= end) return false;
    SleepMs(50);
  }
}

// --- The trace

void WindowSession::ReadTrace() {
  {
    // trace_incoming_ is what the reader thread shares with us; the lock covers just taking it
    // over, and the parsing below works on our own copy.
    std::lock_guard<std::mutex> lock(trace_mutex_);
    trace_partial_ += trace_incoming_;
    trace_incoming_.clear();
  }
  size_t start = 0;
  // Takes whole lines only. If "key 1" arrives before "3" and the newline, it stays in
  // trace_partial_ and is read later as key 13.
  for (size_t end; (end = trace_partial_.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = trace_partial_.substr(start, end - start);
    int value = 0;
    if (std::sscanf(line.c_str(), "key %d", &value) == 1) {
      keys_taken_.push_back(value);
      // Grows together with keys_taken_, so the same index serves both.
      presents_before_key_.push_back(presents_);
      presents_at_last_key_ = presents_;
    } else if (line.rfind("present ", 0) == 0) {
      presents_++;
    }
  }
  trace_partial_.erase(0, start);
}

// Ended, without reaping it: WaitForExit still reads its status.
bool WindowSession::ProgramEnded() const {
  if (exit_status_ != -2 || program_ <= 0) return true;
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped later. With WNOHANG a program still running leaves
  // si_pid at 0, which is why info is zeroed first. An error counts as ended.
  return waitid(P_PID, static_cast<id_t>(program_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
         info.si_pid != 0;
}

const std::vector<int>& WindowSession::KeysTaken() {
  ReadTrace();
  // A reference to the live list: later reads of the trace add to it, so a caller comparing before
  // and after needs a copy.
  return keys_taken_;
}

size_t WindowSession::Presents() {
  ReadTrace();
  return presents_;
}

size_t WindowSession::PresentsBeforeKey(size_t i) {
  ReadTrace();
  // For a key not yet taken this is the count of presents so far.
  return i < presents_before_key_.size() ? presents_before_key_[i] : presents_;
}

bool WindowSession::WaitForTrace(const std::function<bool()>& condition, int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    ReadTrace();
    if (condition()) return true;
    // Once the program has ended there is no point in waiting out the timeout.
    if (Clock::now() >= end || ProgramEnded()) return false;
    SleepMs(5);
  }
}

bool WindowSession::Settle(int timeout_ms) {
  // Waits until the program has taken all key bytes sent and presented twice more. If the last key
  // came after 40 presents, it waits for 42; before any key, for the first two. The screenshot
  // follows, so the pixel methods then show the settled picture.
  const bool settled = WaitForTrace(
      [&] { return keys_taken_.size() >= bytes_sent_ && presents_ >= presents_at_last_key_ + 2; },
      timeout_ms);
  return settled && Screenshot();
}

std::string WindowSession::TraceSummary() {
  ReadTrace();
  std::ostringstream s;
  s << bytes_sent_ << " key bytes sent, " << keys_taken_.size() << " taken (";
  // At most the last 16 keys are listed, to keep failure messages short.
  const size_t shown = std::min<size_t>(keys_taken_.size(), 16);
  const size_t from = keys_taken_.size() - shown;
  for (size_t i = from; i < keys_taken_.size(); i++) s << (i > from ? " " : "") << keys_taken_[i];
  s << "), " << presents_ << " presents, " << presents_ - presents_at_last_key_ << " since the last key";
  return s.str();
}

// --- Ending

int WindowSession::Close(int timeout_ms) {
  if (exit_status_ != -2) return exit_status_;
  X11 x;
  if (x.ok() && !window_.empty()) {
    if (::Display* d = x.open(DisplayName().c_str())) {
      // The message a window manager sends when the user closes a window: WM_PROTOCOLS carrying
      // WM_DELETE_WINDOW. The program can so end in its own way, with its own exit status.
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = std::strtoul(window_.c_str(), nullptr, 10);
      e.xclient.message_type = x.atom(d, "WM_PROTOCOLS", False);
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(x.atom(d, "WM_DELETE_WINDOW", False));
      e.xclient.data.l[1] = CurrentTime;
      x.send(d, e.xclient.window, False, NoEventMask, &e);
      x.flush(d);
      x.close(d);
    }
  }
  // If the message could not be sent, the program is ended here after the timeout and the result
  // is -1.
  return WaitForExit(timeout_ms);
}

int WindowSession::WaitForExit(int timeout_ms) {
  // A child can be reaped only once, so the status is kept and later calls get the same answer.
  if (exit_status_ != -2) return exit_status_;
  if (program_ <= 0) return -1;
  const int status = WaitChild(program_, timeout_ms);
  if (status == -1) {
    // Too late: the program is ended by force, and -1 is recorded so that nothing signals its pid
    // again.
    EndChild(program_);
    exit_status_ = -1;
  } else {
    exit_status_ = status;
  }
  return exit_status_;
}

namespace {

// A file that cannot be opened gives an empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// All of standard output, then all of standard error, not in the order they were written.
std::string WindowSession::Output() const { return StandardOutput() + StandardError(); }

std::string WindowSession::StandardOutput() const { return FileText(output_path_); }

std::string WindowSession::StandardError() const { return FileText(error_path_); }

void WindowSession::Signal(int sig) {
  // Zero or a negative pid would make kill signal a process group.
  if (ProgramPid() > 0) kill(ProgramPid(), sig);
}

void WindowSession::KillServer() {
  if (server_ <= 0) return;
  // SIGKILL gives the server no chance to take leave of its clients, so the program sees its
  // connection break. With server_ at -1, StopServer has nothing left to do.
  kill(server_, SIGKILL);
  waitpid(server_, nullptr, 0);
  server_ = -1;
}

// --- Without a display

int RunWithoutDisplay(const std::string& binary, const std::string& working_dir, std::string* stderr_text) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Only standard error goes to the pipe; standard output is thrown away.
    dup2(fds[1], 2);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 0);
    if (chdir(working_dir.c_str()) != 0) _exit(126);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  *stderr_text = ReadAll(fds[0], 10000);
  close(fds[0]);
  int status = WaitChild(pid, 10000);
  // Still running after the time allowed: it is ended, and -1 is returned.
  if (status == -1) EndChild(pid);
  return status;
}

// --- Files

std::vector<uint8_t> FileBytes(const std::string& path) {
  // A missing file gives an empty vector, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WaitForFileOfSize(const std::string& path, size_t size, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    std::error_code ec;
    // On an error file_size returns the largest value of its type, which would pass the
    // comparison, so ec must be clear as well. A file larger than size also counts.
    if (std::filesystem::file_size(path, ec) >= size && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// --- Temporary directory

TempDir::TempDir() {
  std::string tmpl = TempPattern("kob-window");
  // If no folder can be made, path_ stays empty and the destructor removes nothing.
  if (mkdtemp(tmpl.data())) path_ = tmpl;
}

TempDir::~TempDir() {
  // With an error code given, remove_all reports a failed removal there and does not throw it out
  // of the destructor.
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}
