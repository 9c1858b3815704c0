// The calls through which the safe save and the recovery copies reach the disk, as pointers
// that a test may point elsewhere: to count the calls (still making them) or to have the file
// system refuse one. The program itself never changes them.
#pragma once
#include <fcntl.h>
#include <unistd.h>

namespace io_seam {

inline int (*Fsync)(int fd) = ::fsync;
#ifndef __EMSCRIPTEN__
inline int (*Fallocate)(int fd, int mode, off_t offset, off_t length) = ::fallocate;
#endif

}  // namespace io_seam
