// libFuzzer target: k10 import on arbitrary bytes, in this process, the reader in its cage.
#include <cstdio>
#include <cstdlib>

#include "fuzz/k10_door_case.h"
#include "tests/scratch_dir.h"

static ScratchDir* work_dir;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  work_dir = new ScratchDir("k10-import");
  if (work_dir->path().empty()) std::abort();
  std::atexit([] { delete work_dir; });
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();  // import's report
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string why = k10door::Import(data, size, work_dir->path());
  if (!why.empty()) {
    std::fprintf(stderr, "k10 import: %s\n", why.c_str());
    std::abort();
  }
  return 0;
}
