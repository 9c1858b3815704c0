// libFuzzer target: the whole editor driven by arbitrary key bytes and mouse steps.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/editor_case.h"
#include "tests/scratch_dir.h"
#include "tests/temp_root.h"

namespace fs = std::filesystem;

// The save dialog writes only in here. The process works inside it only during a run:
// libFuzzer starts its jobs, writes their logs and its corpus in the folder it was started
// in, on paths that may be relative.
static ScratchDir* work_dir;
static fs::path start_dir;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  work_dir = new ScratchDir("kob-work");
  if (work_dir->path().empty()) {
    std::fprintf(stderr, "editor: cannot make a private directory\n");
    std::abort();
  }
  start_dir = fs::current_path();
  std::atexit([] { delete work_dir; });
  // Recovery copies of the objects a run drops go to a folder of the session's own.
  static std::string state_home = TempPattern("kob-fuzz-state");
  if (mkdtemp(state_home.data())) {
    setenv("XDG_STATE_HOME", state_home.c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(state_home); });
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every run starts from the same empty directory.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(work_dir->path(), ignored))
    fs::remove_all(entry.path(), ignored);
  fs::current_path(work_dir->path());
  const std::string why = editorcase::Run(data, size);
  fs::current_path(start_dir);
  if (!why.empty()) {
    std::fprintf(stderr, "editor: %s\n", why.c_str());
    std::abort();
  }
  return 0;
}
