// Runs a check in a forked child as a user who is not root, for the checks whose point is a
// permission: root reads and writes everything, so a test run as root would pass whatever
// the code asks for. As root the child takes the user "nobody"; as anyone else it stays who
// it is.
#pragma once
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

enum class OtherUserRun { Passed, Failed, CannotDrop };

inline OtherUserRun RunAsNonRoot(const std::function<bool()>& check) {
  const passwd* nobody = getuid() == 0 ? getpwnam("nobody") : nullptr;
  if (getuid() == 0 && !nobody) return OtherUserRun::CannotDrop;
  const uid_t uid = nobody ? nobody->pw_uid : getuid();
  const gid_t gid = nobody ? nobody->pw_gid : getgid();
  const pid_t child = fork();
  if (child < 0) return OtherUserRun::CannotDrop;
  if (child == 0) {
    if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(2);
    if (geteuid() == 0) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return OtherUserRun::Failed;
  if (WEXITSTATUS(status) == 2) return OtherUserRun::CannotDrop;
  return WEXITSTATUS(status) == 0 ? OtherUserRun::Passed : OtherUserRun::Failed;
}
