// libFuzzer target: the whole editor driven by arbitrary key bytes and mouse steps.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fuzz/editor_case.h"
#include "tests/scratch_dir.h"

static PrivateWorkDir* work_dir;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Lives for the whole fuzzing session; the save dialog writes only in here.
  work_dir = new PrivateWorkDir();
  std::atexit([] { delete work_dir; });
  // Recovery copies of the objects a run drops go to a folder of the session's own.
  static char state_home[] = "/tmp/kob-fuzz-state-XXXXXX";
  if (mkdtemp(state_home)) {
    setenv("XDG_STATE_HOME", state_home, 1);
    std::atexit([] { std::filesystem::remove_all(state_home); });
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  work_dir->Empty();
  const std::string why = editorcase::Run(data, size);
  if (!why.empty()) {
    std::fprintf(stderr, "editor: %s\n", why.c_str());
    std::abort();
  }
  return 0;
}
