/*
 * Runs ReadMeshFile in a forked child and carries its result back over a pipe. The parent gathers
 * raw bytes until the pipe ends, the deadline passes or the size cap is reached, then reaps the
 * child. How the child ended is judged first; only after a normal exit does MeshOf decode the
 * bytes and check them. The order in which RunChild and SendSentence write must match the order in
 * which MeshOf takes.
 */
#include "k10/reader_cage.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "k10/error.h"
#include "platform/host/sanitizer.h"

namespace {

// What the child sends: a kind, then for a mesh the counts and the arrays, for a sentence
// its status, length and text. All in this machine's byte order: parent and child are one
// program.
enum Kind : uint32_t { kMesh = 0x4b31304d, kSentence = 0x4b313053, kOutOfMemory = 0x4b31304f };
// These limits serve twice: ReadReply derives its byte cap from them, and MeshOf holds the counts
// to them before it allocates.
constexpr uint64_t kMostPoints = uint64_t{1} << 24;
constexpr uint64_t kMostTriangles = uint64_t{1} << 24;
constexpr uint64_t kMostFiles = uint64_t{1} << 16;
constexpr size_t kMostSentence = 4096;
// Points, triangles, dropped points, dropped faces, a file refused, files read.
constexpr size_t kCounts = 6;
// A child that sleeps or waits uses no processor time, so only the clock can end it. With the
// default 30 s the deadline falls at 32 s, after the hard processor limit of 31 s.
constexpr int kClockGrace = 2;  // seconds on the clock past the processor limit

// A pipe may take only part of a large write, so this loops until all is sent. RunChild ignores a
// false result: a message cut short fails in MeshOf.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Sends the object's raw bytes, so T must be a plain value without pointers.
template <typename T>
bool Put(int fd, const T& value) {
  return WriteAll(fd, &value, sizeof value);
}

// The casts fix the width of each field to what MeshOf takes: 4 bytes each for kind, status and
// length, then the text without a terminating zero.
void SendSentence(int fd, uint32_t kind, int status, const std::string& text) {
  const std::string cut = text.substr(0, kMostSentence);
  Put(fd, kind);
  Put(fd, static_cast<int32_t>(status));
  Put(fd, static_cast<uint32_t>(cut.size()));
  WriteAll(fd, cut.data(), cut.size());
}

[[noreturn]] void RunChild(int fd, const std::string& in, const ReaderLimits& limits) {
  const auto seconds = static_cast<rlim_t>(limits.seconds);
  const rlimit cpu{seconds, seconds + 1};  // SIGXCPU, then SIGKILL a second later
  const rlimit memory{static_cast<rlim_t>(limits.memory_mib) << 20, static_cast<rlim_t>(limits.memory_mib)
                                                                        << 20};
  const rlimit nothing{0, 0};
  // Set after the fork, so the limits bind the child alone and the parent keeps its own.
  setrlimit(RLIMIT_CPU, &cpu);
  if (limits.memory_mib > 0 && !kAddressSanitizer) setrlimit(RLIMIT_AS, &memory);
  setrlimit(RLIMIT_FSIZE, &nothing);  // the reader writes no file
  setrlimit(RLIMIT_CORE, &nothing);
  // With a file size limit of 0 a write to a regular file raises SIGXFSZ; ignored, it becomes an
  // ordinary write error. Pipes are not under this limit, so the reply still gets through.
  std::signal(SIGXFSZ, SIG_IGN);
  // A fault ends the child at once, whatever handlers the program had: the parent says why.
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) std::signal(sig, SIG_DFL);
  try {
    const ReadMesh read = ReadMeshFile(in);
    const uint64_t counts[kCounts] = {read.mesh.points.size(),      read.mesh.triangles.size(),
                                      read.dropped_points,          read.dropped_faces,
                                      read.files_refused ? 1u : 0u, read.files_read.size()};
    Put(fd, kMesh);
    WriteAll(fd, counts, sizeof counts);
    // sizeof does not evaluate points[0], so an empty mesh is fine here and sends nothing.
    WriteAll(fd, read.mesh.points.data(), read.mesh.points.size() * sizeof read.mesh.points[0]);
    WriteAll(fd, read.mesh.triangles.data(), read.mesh.triangles.size() * sizeof read.mesh.triangles[0]);
    WriteAll(fd, read.files_read.data(), read.files_read.size() * sizeof read.files_read[0]);
  } catch (const K10Error& e) {
    SendSentence(fd, kSentence, e.status, e.what());
  } catch (const std::bad_alloc&) {
    // No text is sent: the parent words this one itself, from the limit it set.
    SendSentence(fd, kOutOfMemory, 2, "");
  } catch (const std::exception& e) {
    SendSentence(fd, kSentence, 2, NotReadableSentence(in, e.what()));
  }
  // _exit skips the exit handlers and stream buffers inherited from the parent. The status is 0
  // even after a sentence, since the message itself carries the failure.
  _exit(0);
}

// The monotonic clock, so that setting the system's time neither stretches nor shortens the
// deadline.
double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Reply {
  std::vector<uint8_t> bytes;
  bool too_long = false;  // the clock ran out and the child was killed
  bool too_much = false;  // more bytes than any mesh k10 takes
};

Reply ReadReply(int fd, pid_t child, const ReaderLimits& limits) {
  // The 64 covers the header of a mesh: 4 bytes of kind and 48 of counts make 52. The longest
  // sentence message, 12 + 4096 bytes, is far below the total.
  constexpr size_t kMostBytes =
      64 + kMostPoints * 12 + kMostTriangles * sizeof(Triangle) + kMostFiles * sizeof(FileId);
  Reply reply;
  const double deadline = Now() + limits.seconds + kClockGrace;
  char buffer[65536];
  for (;;) {
    const double left = deadline - Now();
    if (left <= 0) {
      reply.too_long = true;
      // Without the kill, the caller's waitpid could wait forever on a child that never ends.
      kill(child, SIGKILL);
      return reply;
    }
    pollfd p{fd, POLLIN, 0};
    // Rounded up: with 0.3 ms left poll waits 1 ms, where 0 would make the loop spin.
    const int ready = poll(&p, 1, static_cast<int>(std::ceil(left * 1000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // 0 means that the write end is closed, by a finished child or a dead one. The caller tells
    // them apart by the wait status.
    if (n <= 0) return reply;
    if (reply.bytes.size() + static_cast<size_t>(n) > kMostBytes) {
      reply.too_much = true;
      kill(child, SIGKILL);
      return reply;
    }
    reply.bytes.insert(reply.bytes.end(), buffer, buffer + n);
  }
}

K10Error GaveUp(const std::string& why) {
  return K10Error("The reader gave up on this file: " + why + ".", 2);
}

// Keeps a reference to the bytes, which must outlive it. A Take that fails moves nothing.
class Cursor {
 public:
  explicit Cursor(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool Take(void* out, size_t size) {
    // at_ never exceeds the size, so the subtraction cannot wrap, whereas at_ + size could.
    if (size > bytes_.size() - at_) return false;
    if (size == 0) return true;  // out may be an empty vector's null data
    std::memcpy(out, bytes_.data() + at_, size);
    at_ += size;
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

ReadMesh MeshOf(const std::vector<uint8_t>& bytes, const ReaderLimits& limits) {
  const K10Error garbled = GaveUp("what it gave back is not a mesh k10 takes");
  Cursor c(bytes);
  uint32_t kind = 0;
  if (!c.Take(&kind, sizeof kind)) throw garbled;
  if (kind == kSentence || kind == kOutOfMemory) {
    int32_t status = 0;
    uint32_t length = 0;
    // The length is checked before the string is allocated; 4096 passes, 4097 does not.
    if (!c.Take(&status, sizeof status) || !c.Take(&length, sizeof length) || length > kMostSentence)
      throw garbled;
    std::string text(length, '\0');
    if (!c.Take(text.data(), length) || !c.AtEnd() || status < 1 || status > 2) throw garbled;
    if (kind == kOutOfMemory)
      throw GaveUp("it needed more than " + std::to_string(limits.memory_mib) + " MiB of memory");
    throw K10Error(text, status);
  }
  uint64_t counts[kCounts];
  if (kind != kMesh || !c.Take(counts, sizeof counts)) throw garbled;
  // Checked before the resizes, so a garbled count cannot ask for huge memory, nor overflow the
  // byte sizes computed below.
  if (counts[0] > kMostPoints || counts[1] > kMostTriangles || counts[5] > kMostFiles) throw garbled;
  ReadMesh read;
  read.mesh.points.resize(counts[0]);
  read.mesh.triangles.resize(counts[1]);
  read.dropped_points = counts[2];
  read.dropped_faces = counts[3];
  read.files_refused = counts[4] != 0;
  read.files_read.resize(counts[5]);
  if (!c.Take(read.mesh.points.data(), counts[0] * sizeof read.mesh.points[0]) ||
      !c.Take(read.mesh.triangles.data(), counts[1] * sizeof read.mesh.triangles[0]) ||
      !c.Take(read.files_read.data(), counts[5] * sizeof read.files_read[0]) || !c.AtEnd())
    throw garbled;
  for (const auto& p : read.mesh.points)
    for (float v : p)
      if (!std::isfinite(v)) throw garbled;
  // Later code can index by these values unchecked: with 3 points, a corner of 3 is refused.
  // Corners are compared as unsigned, so no test for negatives is needed.
  for (const Triangle& t : read.mesh.triangles) {
    if (t.ramp < 1 || t.ramp > 15) throw garbled;
    for (unsigned v : t.v)
      if (v >= counts[0]) throw garbled;
  }
  return read;
}

}  // namespace

ReadMesh ReadMeshCaged(const std::string& in, const ReaderLimits& limits) {
  // An input that cannot be opened, or is not a file, is refused before any reader runs.
  const int probe = open(in.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (probe < 0) throw K10Error(in + ": cannot open it: " + std::strerror(errno) + ".", 2);
  struct stat s {};
  // The probe was opened non-blocking, so a FIFO without a writer gets as far as this test instead
  // of hanging in open.
  const bool regular = fstat(probe, &s) == 0 && S_ISREG(s.st_mode);
  close(probe);
  if (!regular) throw K10Error(in + ": cannot open it: k10 reads regular files only.", 2);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    throw K10Error(std::string("Cannot start the reader: ") + std::strerror(errno) + ".", 2);
  // Flushed before the fork, or the child would inherit pending output that could then be written
  // twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    throw K10Error(std::string("Cannot start the reader: ") + std::strerror(errno) + ".", 2);
  }
  if (child == 0) {
    close(fds[0]);
    RunChild(fds[1], in, limits);
  }
  // The parent must drop its copy of the write end, or ReadReply would never see the pipe end.
  close(fds[1]);
  // Read before waiting: a child whose reply is larger than the pipe holds blocks in write until
  // someone reads, and waitpid would never return.
  const Reply reply = ReadReply(fds[0], child, limits);
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string time = "it took longer than " + std::to_string(limits.seconds) + " s";
  // These flags come before the signal: a child killed for sending too much also died of SIGKILL,
  // which would be reported below as a timeout.
  if (reply.too_long) throw GaveUp(time);
  if (reply.too_much) throw GaveUp("it gave back more than k10 takes");
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    if (sig == SIGXCPU || sig == SIGKILL) throw GaveUp(time);
    throw GaveUp(std::string("it crashed (") + strsignal(sig) + ")");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw GaveUp("it stopped with status " + std::to_string(WEXITSTATUS(status)));
  return MeshOf(reply.bytes, limits);
}
