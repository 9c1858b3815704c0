#include "harness.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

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
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (r < 0 || Clock::now() >= end) return -1;
    SleepMs(5);
  }
}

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

bool ParsePpm(const std::string& data, Image* image) {
  // P6, then width, height and the maximum value, separated by blanks and # comments.
  size_t pos = 0;
  auto next_number = [&](int* value) {
    for (;;) {
      while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) pos++;
      if (pos < data.size() && data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') pos++;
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
  if (!next_number(&w) || !next_number(&h) || !next_number(&max) || max != 255) return false;
  pos++;    // the single blank after the maximum
  const size_t size = static_cast<size_t>(w) * h * 3;
  if (data.size() < pos + size) return false;
  image->width = w;
  image->height = h;
  image->rgb.assign(data.begin() + static_cast<long>(pos), data.begin() + static_cast<long>(pos + size));
  return true;
}

// libX11, opened at run time, for the two things xdotool cannot do here: asking a window
// to close as a window manager would, and reading the NumLock light.
struct X11 {
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  template <typename F>
  F Get(const char* name) const {
    return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
  }
  decltype(&XOpenDisplay) open = Get<decltype(&XOpenDisplay)>("XOpenDisplay");
  decltype(&XCloseDisplay) close = Get<decltype(&XCloseDisplay)>("XCloseDisplay");
  decltype(&XInternAtom) atom = Get<decltype(&XInternAtom)>("XInternAtom");
  decltype(&XSendEvent) send = Get<decltype(&XSendEvent)>("XSendEvent");
  decltype(&XFlush) flush = Get<decltype(&XFlush)>("XFlush");
  decltype(&XkbGetNamedIndicator) indicator = Get<decltype(&XkbGetNamedIndicator)>("XkbGetNamedIndicator");
  bool ok() const { return open && close && atom && send && flush && indicator; }
  ~X11() {
    if (lib) dlclose(lib);
  }
};

}  // namespace

std::string ToString(const Rgb& c) {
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

WindowSession::WindowSession(const std::string& working_dir, const std::string& binary) {
  if (!StartServer()) return;
  if (!StartProgram(working_dir, binary)) return;
}

WindowSession::~WindowSession() {
  StopProgram();
  StopServer();
}

bool WindowSession::StartServer() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  server_ = fork();
  if (server_ == 0) {
    fcntl(fds[1], F_SETFD, 0);      // the server writes its display number here
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    // -displayfd: the server picks a free display and names it once it accepts clients.
    // -noreset: otherwise it resets NumLock whenever its last client leaves.
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-noreset",
           "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  const std::string number = Trim(ReadAll(fds[0], 10000));
  close(fds[0]);
  if (server_ < 0 || number.empty()) {
    error_ = "Xvfb did not start (is the xvfb package installed?)";
    return false;
  }
  display_ = std::atoi(number.c_str());
  return true;
}

bool WindowSession::StartProgram(const std::string& dir, const std::string& binary) {
  char path[] = "/tmp/kob-window-output-XXXXXX";
  const int out = mkostemp(path, O_CLOEXEC);
  if (out < 0) {
    error_ = "cannot create the output file";
    return false;
  }
  output_path_ = path;
  char error_path[] = "/tmp/kob-window-errors-XXXXXX";
  const int err = mkostemp(error_path, O_CLOEXEC);
  if (err < 0) {
    close(out);
    error_ = "cannot create the output file";
    return false;
  }
  error_path_ = error_path;
  const std::string display = DisplayName();
  program_ = fork();
  if (program_ == 0) {
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);    // no sound card on test machines
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out);
  close(err);
  std::string id;
  Run({"timeout", "10", "xdotool", "search", "--sync", "--name", "^KOB$"}, &id);
  id = Trim(id);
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
  if (program_ > 0 && exit_status_ == -2) EndChild(program_);
  program_ = -1;
  if (!output_path_.empty()) std::remove(output_path_.c_str());
  if (!error_path_.empty()) std::remove(error_path_.c_str());
  output_path_.clear();
  error_path_.clear();
}

void WindowSession::StopServer() {
  EndChild(server_);
  server_ = -1;
}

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
  Run({"xdotool", "type", "--delay", "40", text});
}

void WindowSession::Key(const std::string& keysyms) { Run({"xdotool", "key", keysyms}); }

void WindowSession::KeypadKey(int keycode) { Run({"xdotool", "key", std::to_string(keycode)}); }

bool WindowSession::NumLockOn() {
  X11 x;
  if (!x.ok()) return false;
  ::Display* d = x.open(DisplayName().c_str());
  if (!d) return false;
  Bool on = False;
  x.indicator(d, x.atom(d, "Num Lock", False), nullptr, &on, nullptr, nullptr);
  x.close(d);
  return on;
}

void WindowSession::SetNumLock(bool on) {
  if (NumLockOn() != on) Run({"xdotool", "key", "Num_Lock"});
}

void WindowSession::MouseMove(int dx, int dy) {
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
  const double scale = std::min(static_cast<double>(w) / logical_w, static_cast<double>(h) / logical_h);
  return {(w - logical_w * scale) / 2, (h - logical_h * scale) / 2, scale};
}

}  // namespace

Rgb WindowSession::PagePixel(int x, int y) const {
  const Placement p = Place(image_.width, image_.height, 320, 240);
  return image_.At(static_cast<int>(p.left + (x + 0.5) * p.scale), static_cast<int>(p.top + (y + 0.5) * p.scale));
}

Rgb WindowSession::TextPixel(int x, int y) const {
  const Placement p = Place(image_.width, image_.height, 720, 540);
  const double stretch = 540.0 / 400.0;
  return image_.At(static_cast<int>(p.left + (x + 0.5) * p.scale),
                   static_cast<int>(p.top + (y + 0.5) * stretch * p.scale));
}

bool WindowSession::WaitFor(const std::function<bool()>& condition, int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (Screenshot() && condition()) return true;
    if (Clock::now() >= end) return false;
    SleepMs(50);
  }
}

bool WindowSession::WaitForStill(int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  Image before;
  for (;;) {
    if (Screenshot()) {
      if (!before.rgb.empty() && image_ == before) return true;
      before = image_;
    }
    if (Clock::now() >= end) return false;
    SleepMs(150);
  }
}

// --- Ending

int WindowSession::Close(int timeout_ms) {
  if (exit_status_ != -2) return exit_status_;
  X11 x;
  if (x.ok() && !window_.empty()) {
    if (::Display* d = x.open(DisplayName().c_str())) {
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
  return WaitForExit(timeout_ms);
}

int WindowSession::WaitForExit(int timeout_ms) {
  if (exit_status_ != -2) return exit_status_;
  if (program_ <= 0) return -1;
  const int status = WaitChild(program_, timeout_ms);
  if (status == -1) {
    EndChild(program_);
    exit_status_ = -1;
  } else {
    exit_status_ = status;
  }
  return exit_status_;
}

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string WindowSession::Output() const { return StandardOutput() + StandardError(); }

std::string WindowSession::StandardOutput() const { return FileText(output_path_); }

std::string WindowSession::StandardError() const { return FileText(error_path_); }

void WindowSession::Signal(int sig) {
  if (ProgramPid() > 0) kill(ProgramPid(), sig);
}

void WindowSession::KillServer() {
  if (server_ <= 0) return;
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
  if (status == -1) EndChild(pid);
  return status;
}

// --- Files

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WaitForFileOfSize(const std::string& path, size_t size, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) >= size && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// --- Temporary directory

TempDir::TempDir() {
  char tmpl[] = "/tmp/kob-window-XXXXXX";
  if (mkdtemp(tmpl)) path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}
