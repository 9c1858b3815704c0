// When a program's start picture is finished: grabs the program's own window (its largest
// viewable top-level window whose _NET_WM_PID is the program or one of its descendants)
// every 10 ms, and takes the picture as finished at the first grab from which
//   - the window has shown one picture, or two taking turns (a blinking cursor), for
//     STABLE_MS, and
//   - the program's CPU (all its processes) has stayed under CPU_PERCENT of one core, over
//     the first second from that grab and over all the time since.
//   kob_window_grab PID T0_MS STABLE_MS CPU_PERCENT TIMEOUT_S
// T0_MS is the program's start on CLOCK_REALTIME in milliseconds. Prints "FINISHED_MS
// GRAB_MS": the finish in ms from T0_MS (nan when none came before the timeout or the
// program's end) and the mean time between grabs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

double NowMs() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// pid and its descendants, from /proc.
std::set<long> Tree(long pid) {
  std::vector<std::pair<long, long>> parent_of;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      const long p = std::atol(e->d_name);
      if (p <= 0) continue;
      std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      const size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      std::string state;
      long ppid;
      if (rest >> state >> ppid) parent_of.push_back({p, ppid});
    }
    closedir(d);
  }
  std::set<long> tree{pid};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [p, pp] : parent_of)
      if (tree.count(pp) && !tree.count(p)) grew = tree.insert(p).second;
  }
  return tree;
}

// CPU ticks (user + system) of the processes.
long Ticks(const std::set<long>& pids) {
  long sum = 0;
  for (long p : pids) {
    std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; i++) {
      if (i == 14) utime = std::atol(field.c_str());
      if (i == 15) stime = std::atol(field.c_str());
    }
    sum += utime + stime;
  }
  return sum;
}

// The largest viewable top-level window of one of pids, or None.
Window ProgramWindow(Display* dpy, const std::set<long>& pids) {
  const Atom pid_atom = XInternAtom(dpy, "_NET_WM_PID", True);
  if (pid_atom == None) return None;
  Window root_return, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root_return, &parent, &children, &n)) return None;
  Window best = None;
  long best_area = 0;
  for (unsigned i = 0; i < n; i++) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) != Success ||
        !data)
      continue;
    const long pid = items ? static_cast<long>(*reinterpret_cast<unsigned long*>(data)) : 0;
    XFree(data);
    XWindowAttributes a;
    if (!pids.count(pid) || !XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable)
      continue;
    if (static_cast<long>(a.width) * a.height > best_area) {
      best_area = static_cast<long>(a.width) * a.height;
      best = children[i];
    }
  }
  if (children) XFree(children);
  return best;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// A hash of the window's pixels (0: no window, or it went away during the grab).
uint64_t Grab(Display* dpy, Window w) {
  if (w == None) return 0;
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a)) return 0;
  XImage* image = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return 0;
  uint64_t h = 1469598103934665603ull ^ (static_cast<uint64_t>(a.width) << 32 | a.height);
  const int row_bytes = a.width * image->bits_per_pixel / 8;
  for (int y = 0; y < a.height; y++) {
    const auto* row =
        reinterpret_cast<const unsigned char*>(image->data + static_cast<long>(y) * image->bytes_per_line);
    for (int x = 0; x + 8 <= row_bytes; x += 8) {
      uint64_t v;
      __builtin_memcpy(&v, row + x, 8);
      h = (h ^ v) * 1099511628211ull;
    }
    for (int x = row_bytes & ~7; x < row_bytes; x++) h = (h ^ row[x]) * 1099511628211ull;
  }
  XDestroyImage(image);
  return h | 1;
}

struct Sample {
  double at;
  uint64_t picture;
  long ticks;
};

// The first grab of samples from which the picture and the CPU have held still, or -1.
// Called after every grab, so it looks at each grab of the stretch a few times only: a
// program that holds its picture above the CPU limit for a minute must not slow the grabs.
int Finished(const std::vector<Sample>& s, double stable_ms, double cpu_percent, long hz) {
  const int last = static_cast<int>(s.size()) - 1;
  if (last < 0 || s[last].picture == 0) return -1;
  // The stretch back from the last grab that shows at most two pictures, never no window.
  std::set<uint64_t> seen{s[last].picture};
  int first = last;
  while (first > 0 && s[first - 1].picture != 0) {
    seen.insert(s[first - 1].picture);
    if (seen.size() > 2) break;
    first--;
  }
  auto cpu = [&](int a, int b) {  // % of a core from grab a to grab b
    const double ms = s[b].at - s[a].at;
    return ms > 0 ? 100.0 * (s[b].ticks - s[a].ticks) * 1000.0 / hz / ms : 0;
  };
  // For each grab of the stretch, the next grab with another picture; and the last grab of
  // the other picture than the last grab's (the stretch has at most two).
  std::vector<int> next_other(last - first + 1, -1);
  for (int i = last - 1; i >= first; i--)
    next_other[i - first] = s[i + 1].picture != s[i].picture ? i + 1 : next_other[i + 1 - first];
  int last_other = -1;
  for (int i = last; i >= first && last_other < 0; i--)
    if (s[i].picture != s[last].picture) last_other = i;
  int second = first;
  for (int i = first; i <= last && s[last].at - s[i].at >= stable_ms; i++) {
    // Two pictures are a blink only when the first comes back after the other.
    const int other = next_other[i - first];
    const int last_same = s[i].picture == s[last].picture ? last : last_other;
    if (other >= 0 && last_same < other) continue;
    second = std::max(second, i);
    while (second < last && s[second].at - s[i].at < 1000) second++;
    if (cpu(i, second) < cpu_percent && cpu(i, last) < cpu_percent) return i;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: kob_window_grab PID T0_MS STABLE_MS CPU_PERCENT TIMEOUT_S\n");
    return 2;
  }
  const long pid = std::atol(argv[1]);
  const double t0 = std::atof(argv[2]), stable_ms = std::atof(argv[3]), cpu_percent = std::atof(argv[4]);
  const double timeout_ms = std::atof(argv[5]) * 1000;
  const long hz = sysconf(_SC_CLK_TCK);
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "kob_window_grab: no display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  std::vector<Sample> samples;
  Window window = None;
  double next = NowMs();
  std::set<long> pids;
  while (NowMs() - t0 < timeout_ms && kill(pid, 0) == 0) {
    if (samples.size() % 25 == 0) pids = Tree(pid);  // its processes, looked for again each 1/4 s
    const double at = NowMs() - t0;
    if (window == None || samples.empty() || samples.back().picture == 0 || samples.size() % 50 == 0)
      window = ProgramWindow(dpy, pids);
    samples.push_back({at, Grab(dpy, window), Ticks(pids)});
    const int i = Finished(samples, stable_ms, cpu_percent, hz);
    if (i >= 0) {
      std::printf("%.1f %.1f\n", samples[i].at,
                  (samples.back().at - samples.front().at) / (samples.size() - 1));
      return 0;
    }
    next += 10;
    const double wait = next - NowMs();
    if (wait > 0) usleep(static_cast<useconds_t>(wait * 1000));
    else next = NowMs();
  }
  std::printf("nan %.1f\n",
              samples.size() > 1 ? (samples.back().at - samples.front().at) / (samples.size() - 1) : NAN);
  return 0;
}
