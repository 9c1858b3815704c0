// Every seed of the k10 fuzz targets, and every input that once broke one, replayed through
// the same checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/k10_door_case.h"
#include "tests/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

template <typename RunCase>
void ReplayAll(const std::string& target, RunCase run) {
  ScratchDir dir("k10-door");
  int replayed = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    const fs::path inputs = fs::path(KOB_SOURCE_DIR) / "fuzz" / folder / target;
    // A target may lack one of the two folders; that alone is no failure.
    if (!fs::is_directory(inputs)) continue;
    for (const auto& entry : fs::directory_iterator(inputs)) {
      SCOPED_TRACE(entry.path().string());
      const std::vector<uint8_t> bytes = ReadFileBytes(entry.path().string());
      // An empty string from run means the checks held; otherwise the text it returns shows in the
      // failure, with the input's path from the trace.
      EXPECT_EQ(run(bytes.data(), bytes.size(), dir.path()), "");
      replayed++;
    }
  }
  // Without this, a wrong path or a misspelt target would replay nothing and still pass.
  EXPECT_GT(replayed, 0) << "no inputs for " << target;
}

TEST(K10FuzzRegression, ImportInputs) { ReplayAll("k10_import", k10door::Import); }
TEST(K10FuzzRegression, ObjectFileInputs) { ReplayAll("k10_file", k10door::ObjectFile); }

}  // namespace
