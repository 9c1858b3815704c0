// Every seed and every input that once broke a fuzz target, replayed through the same checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/editor_case.h"
#include "fuzz/k10_reader_case.h"
#include "tests/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Gathers the files of both folders in whatever order the file system lists them, so a replay must
// not depend on the order of its inputs.
std::vector<fs::path> InputsOf(const std::string& target) {
  std::vector<fs::path> files;
  for (const char* folder : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(KOB_SOURCE_DIR) / "fuzz" / folder / target;
    // Iterating over a missing directory would throw, so a target may have just one of the two
    // folders.
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

// Binary mode keeps line-end bytes as they are stored. A file that can't be opened yields an empty
// vector, which is then replayed as an empty input.
std::vector<uint8_t> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename RunCase>
void ReplayAll(const std::string& target, RunCase run) {
  const std::vector<fs::path> files = InputsOf(target);
  // Without this check a wrong path would let the test pass with nothing replayed.
  ASSERT_FALSE(files.empty()) << "no inputs for " << target;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::vector<uint8_t> bytes = Bytes(file);
    // An empty result means the input passed; any other text is shown as the failure, and the loop
    // goes on to the next file.
    EXPECT_EQ(run(bytes.data(), bytes.size()), "");
  }
}

TEST(FuzzRegression, ObjectFileReaderInputs) { ReplayAll("k10_reader", k10case::Run); }

TEST(FuzzRegression, EditorInputs) {
  PrivateWorkDir dir;
  ReplayAll("editor", [&](const uint8_t* data, size_t size) {
    // Runs ahead of each input, so that files left by one replay don't affect the next.
    dir.Empty();
    return editorcase::Run(data, size);
  });
}

// The input filter itself: the shell can never be reached, file names stay in the directory.
TEST(FuzzRegression, InputFilterKeepsTheShellAndOtherDirectoriesOut) {
  // A d or D is dropped while the last key kept is f: "fdDdq" loses three keys and gives "fq", but
  // in "dfsd" the s comes between and the last d stays.
  struct Case {
    const char* name;
    std::string in, keys;
  };
  const Case cases[] = {
      {"shell after the file menu", "fd", "f"},    {"capital shell", "fD", "f"},
      {"repeated shell keys", "fdDdq", "fq"},      {"d elsewhere kept", "dfsd", "dfsd"},
      {"slash dropped", "fs../x/y\r", "fs..xy\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* data = reinterpret_cast<const uint8_t*>(c.in.data());
    EXPECT_EQ(editorcase::Decode(data, c.in.size()).keys, c.keys);
  }
  // The marker takes the three bytes after it: 0xFB read as signed is -5, 7 stays 7, and 0x09
  // leaves buttons 1. The second marker has just one byte behind it, so it adds neither a mouse
  // event nor a key.
  const uint8_t with_mouse[] = {'a', editorcase::kMouseMarker, 0xFB, 7, 0x09,
                                'b', editorcase::kMouseMarker, 1};
  const editorcase::Script s = editorcase::Decode(with_mouse, sizeof with_mouse);
  EXPECT_EQ(s.keys, "ab");
  // Stops the test here on a wrong count, since the lines below index the first event.
  ASSERT_EQ(s.mouse.size(), 1u);
  EXPECT_EQ(s.mouse[0].dx, -5);
  EXPECT_EQ(s.mouse[0].dy, 7);
  EXPECT_EQ(s.mouse[0].buttons, 1);
}

}  // namespace
