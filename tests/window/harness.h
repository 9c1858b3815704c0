// Runs the real kob in a private X server and drives it like a user: keys and mouse through
// xdotool, pixels from screenshots of its window, the exit status when it ends. The program
// writes a trace (KOB_TRACE) of every key byte it takes and every picture it presents; the
// session reads it to wait for the program instead of guessing how long it needs.
//
//   WindowSession s(dir);                 // own Xvfb, kob started in dir, window found
//   ASSERT_TRUE(s.Started()) << s.Error();
//   s.Keys("y");  s.KeypadKey(80, 1);  s.Key("F5", 2);
//   ASSERT_TRUE(s.Settle()) << s.TraceSummary();  // every byte taken, its picture shown
//   Rgb c = s.PagePixel(160, 136);
//   EXPECT_EQ(s.Close(), 0);
//
// The X display is the first free one of KOB_TEST_DISPLAYS ("200-299") when that is set, so
// that runs side by side can be kept apart; otherwise the server picks one itself.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
std::string ToString(const Rgb& c);  // "#rrggbb", for failure messages

// A window screenshot, 8-bit RGB per pixel.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const;
  bool operator==(const Image&) const = default;
};

// Keycodes of the keypad under Xvfb. Send these raw: keysyms such as KP_8 make xdotool
// toggle NumLock by itself.
constexpr int kKeypad8 = 80, kKeypad2 = 88, kKeypad4 = 83, kKeypad6 = 85, kKeypad5 = 84, kKeypad0 = 90,
              kKeypadPeriod = 91, kKeypadPlus = 86, kKeypadMinus = 82;

class WindowSession {
 public:
  // Starts a private Xvfb and the program (kob unless told otherwise) in working_dir, then
  // waits for its window "KOB" and gives it the keyboard focus.
  // The server's screen is 1280x1024 unless screen ("WxH") says otherwise.
  explicit WindowSession(const std::string& working_dir, const std::string& binary = KOB_BINARY,
                         const std::string& screen = "1280x1024");
  ~WindowSession();  // ends the program and the server if still running
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  bool Started() const { return !window_.empty(); }
  const std::string& Error() const { return error_; }
  const std::string& WindowId() const { return window_; }
  std::string DisplayName() const { return ":" + std::to_string(display_); }

  // Input. Each call returns once xdotool has sent everything; the program reacts in its
  // own time, so wait with Settle or WaitFor. The key calls count the bytes the program is
  // to take for them, which Settle waits for.
  void Keys(const std::string& text);               // typed characters ("y", "S", "café"): a byte each
  void Key(const std::string& keysyms, int bytes);  // xdotool key names: "Return", "alt+Return", "F5"
  void KeypadKey(int keycode, int bytes);           // one press of a raw keycode (kKeypad8 ...)
  // One press of a key of one byte ("8"), sent at once without xdotool, whose own start-up
  // takes tens of milliseconds: returns the moment it went to the server, to time the reply.
  std::chrono::steady_clock::time_point KeyNow(const std::string& keysym);
  bool NumLockOn();
  void SetNumLock(bool on);
  void MouseMove(int dx, int dy);  // relative, in screen pixels
  void Click(int button = 1);

  // The window.
  std::string WindowName();
  bool WindowSize(int* width, int* height);  // as X reports it
  void Resize(int width, int height);

  // Output. Screenshot replaces the last image; the pixel readers use the last image.
  bool Screenshot();
  const Image& LastImage() const { return image_; }
  Rgb WindowPixel(int x, int y) const;
  // Page pixel (x, y) of the 320x240 graphics screen, sampled at the centre of its scaled
  // block; the page is scaled with its aspect kept, centred between black bars.
  Rgb PagePixel(int x, int y) const;
  // Pixel (x, y) of the 720x400 text screen (9x16 cells), shown at 4:3 in the same way.
  Rgb TextPixel(int x, int y) const;
  // Takes screenshots until condition holds on the last one, or timeout_ms passes.
  bool WaitFor(const std::function<bool()>& condition, int timeout_ms = 5000);
  // Waits until the program has taken every key byte sent so far and has presented twice
  // since the last one (the frame that handled it, and one more so that the window shows
  // it), then takes a screenshot. False on timeout.
  bool Settle(int timeout_ms = 5000);
  // The key bytes the program has taken so far.
  const std::vector<int>& KeysTaken();
  // The presents traced so far, and how many had come when the i-th key byte was taken.
  size_t Presents();
  size_t PresentsBeforeKey(size_t i);
  // Reads the trace until condition holds, or timeout_ms passes, or the program ends.
  bool WaitForTrace(const std::function<bool()>& condition, int timeout_ms = 5000);
  // Bytes sent and taken, for failure messages.
  std::string TraceSummary();

  // Ending. Close asks the window to close as a window manager would (WM_DELETE_WINDOW) and
  // returns the exit status; WaitForExit waits for a program that ends by itself. Both give
  // -1 when the program does not end within timeout_ms (it is then killed), 128 + signal
  // when a signal ended it.
  int Close(int timeout_ms = 5000);
  int WaitForExit(int timeout_ms = 5000);
  // What the program wrote to stdout and stderr so far; and each of them alone.
  std::string Output() const;
  std::string StandardOutput() const;
  std::string StandardError() const;

  // The program's process id while it runs (else -1), and a signal sent to it then.
  pid_t ProgramPid() const { return exit_status_ == -2 ? program_ : -1; }
  void Signal(int sig);
  // Kills the X server at once, as a crash would, and returns once it is gone.
  void KillServer();

  // Runs a command with this session's DISPLAY; returns its exit status, output in *out.
  // Keys it sends are not counted for Settle.
  int Run(const std::vector<std::string>& argv, std::string* out = nullptr);

 private:
  bool StartServer(const std::string& screen);
  bool StartServerOn(int display, const std::string& screen);  // display -1: the server picks one
  bool StartProgram(const std::string& dir, const std::string& binary);
  bool StartTrace();
  void StopTrace();
  void ReadTrace();
  bool ProgramEnded() const;
  void StopProgram();
  void StopServer();

  pid_t server_ = -1, program_ = -1;
  int display_ = -1;
  int exit_status_ = -2;  // -2 while the program still runs
  std::string window_, error_, output_path_, error_path_, trace_path_;
  Image image_;
  // What the trace has said so far: the key bytes taken, the number of presents, and how
  // many presents had come when the last key byte was taken.
  int trace_fd_ = -1;
  std::thread trace_reader_;
  std::atomic<bool> trace_stop_{false};
  std::mutex trace_mutex_;
  std::string trace_incoming_;  // read by the thread, not yet parsed
  std::string trace_partial_;   // the start of a line not yet ended
  std::vector<int> keys_taken_;
  std::vector<size_t> presents_before_key_;
  size_t presents_ = 0, presents_at_last_key_ = 0;
  size_t bytes_sent_ = 0;
};

// Runs binary in working_dir with no display at all; returns its exit status and what it
// wrote to stderr.
int RunWithoutDisplay(const std::string& binary, const std::string& working_dir, std::string* stderr_text);

// A file's bytes (none when it cannot be read).
std::vector<uint8_t> FileBytes(const std::string& path);
// The program writes in its own time: waits until the file holds at least size bytes.
bool WaitForFileOfSize(const std::string& path, size_t size, int timeout_ms = 5000);

// A fresh empty directory under $TMPDIR (else /tmp), removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
