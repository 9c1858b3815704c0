/*
 * Runs a program under CPU and memory limits, collects its output, and finds companion programs on
 * disk. RunChild forks, and the child wires up its descriptors and limits before exec while the
 * parent alternates between draining the pipe, checking for exit and calling wait_a_moment. Guards
 * on the parent's stack close the pipe and end the child however the loop is left.
 */
#include "platform/host/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/host/sanitizer.h"

namespace {

constexpr size_t kOutputKept = 64 * 1024;

void TakeOutput(int fd, std::string& output) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // Output beyond kOutputKept is still read but thrown away, so a talkative child does not block
    // on a full pipe. With 65000 bytes held, 536 more are kept.
    output.append(buffer,
                  std::min(static_cast<size_t>(n), kOutputKept - std::min(kOutputKept, output.size())));
  }
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void BecomeChild(int output_fd, const ChildLimits& limits, char* const* argv) {
  const int null = open("/dev/null", O_RDONLY);
  if (null >= 0) dup2(null, 0);
  // The copies on 1 and 2 do not inherit close-on-exec, so they survive exec while the pipe's own
  // descriptors close.
  dup2(output_fd, 1);
  dup2(output_fd, 2);
  const rlimit cpu{limits.cpu_seconds, limits.cpu_seconds + 1};  // SIGXCPU, then SIGKILL
  const rlimit memory{limits.memory_bytes, limits.memory_bytes};
  // AddressSanitizer reserves a huge address range, so the memory limit is left out under it. If a
  // limit cannot be set, the child exits rather than run without it.
  if (setrlimit(RLIMIT_CPU, &cpu) != 0 || (!kAddressSanitizer && setrlimit(RLIMIT_AS, &memory) != 0))
    _exit(126);
  // A blocked-signal mask survives exec, so the program would otherwise start with the parent's.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(argv[0], argv);
  // Reached only when execv fails.
  _exit(127);
}

struct ChildGuard {
  pid_t pid;
  bool reaped = false;
  ~ChildGuard() {
    if (reaped) return;
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
};

}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, const ChildLimits& limits,
                     const std::function<void()>& wait_a_moment) {
  ChildResult result;
  if (argv.empty()) return result;
  std::vector<char*> args;
  // Built before the fork, since allocating memory in the child may deadlock if another thread
  // held the heap lock. The pointers borrow from argv.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) BecomeChild(fds[1], limits, args.data());
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return result;
  }
  result.ran = true;
  // Without this, a read from a quiet child would block and wait_a_moment would not be called.
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  struct PipeCloser {
    int fd;
    ~PipeCloser() { close(fd); }
  } closer{fds[0]};
  // Declared after closer, so it is destroyed first: if wait_a_moment throws, the child is killed
  // and reaped, then the pipe is closed.
  ChildGuard child{pid};
  for (;;) {
    TakeOutput(fds[0], result.output);
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // Once reaped, the pid may be reused, so the guard must not signal it.
      child.reaped = true;
      TakeOutput(fds[0], result.output);  // what it wrote last, already in the pipe
      if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
      return result;
    }
    // There is no child left to wait for; ran stays true, but no exit status or signal is filled
    // in.
    if (done < 0 && errno != EINTR) {
      child.reaped = true;
      return result;
    }
    wait_a_moment();
  }
}

// Looks beside the running executable first, then through PATH in order; an empty string means
// nothing executable was found.
std::string CompanionProgram(const std::string& name) {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string beside(self, static_cast<size_t>(n));
    // Keeps the final slash: /a/b/self becomes /a/b/ plus name.
    beside = beside.substr(0, beside.rfind('/') + 1) + name;
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    // Empty and relative PATH entries depend on the current directory and are skipped.
    if (!folder.empty() && folder[0] == '/') {
      const std::string candidate = folder + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}
