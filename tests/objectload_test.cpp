// The object-file loader on real files: each way a load fails with its sentence, the polygons
// left out, and what a load puts in memory.
#include "ui/objectload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "state/state.h"
#include "tests/erased_dot_files.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"

namespace {

// The object in memory, whole, to see that a load changed nothing of it.
struct Memory {
  int dots, polygons, current_dot, current_polygon, calculation_needed;
  // Both arrays are held at full size, so a change in a slot past the counts is noticed too.
  DotTYPE dot[kMaxDots];
  PolygonTYPE polygon[kMaxPolygons];

  // The counts are copied by the initializer and the arrays, zeroed at first, are then filled from
  // the globals.
  static Memory Take() {
    Memory m{NumOfDots, NumOfPolygons, CurrentDot, CurrentPolygon, CalculationNeeded, {}, {}};
    std::memcpy(m.dot, DotObject, sizeof m.dot);
    std::memcpy(m.polygon, Polygon, sizeof m.polygon);
    return m;
  }
  bool operator==(const Memory& o) const {
    return dots == o.dots && polygons == o.polygons && current_dot == o.current_dot &&
           current_polygon == o.current_polygon && calculation_needed == o.calculation_needed &&
           std::memcmp(dot, o.dot, sizeof dot) == 0 && std::memcmp(polygon, o.polygon, sizeof polygon) == 0;
  }
};

// Built on the plain gtest fixture: the loader is tested without a screen or scripted keys. SetUp
// clears the global state and the scratch directory becomes the current one, so tests can use bare
// file names.
class ObjectLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEditorState();
    NewObject();
    ASSERT_TRUE(scratch_.entered());
  }

  // An object in memory unlike any file below.
  static void MakeDistinctObject() {
    // CalculationNeeded starts at 0 and the current dot and polygon are not 0, so a load that sets
    // them shows.
    NumOfDots = 5, NumOfPolygons = 2, CurrentDot = 3, CurrentPolygon = 1, CalculationNeeded = 0;
    for (int i = 0; i < 5; i++) DotObject[i] = DotTYPE{i, -i, 2 * i, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 11};
    // Dot 3 is the current one, so it has colour 4 where the others have 11.
    DotObject[3].color = 4;
    // Slot 1 lies past the end of a file with one polygon; its highlight shows later whether
    // loading touched it.
    Polygon[1].NumOfVertices = 2, Polygon[1].vertex[1] = 4, Polygon[1].Highlighted = 1;
  }

  CurrentScratchDir scratch_{"kob-load"};
};

TEST_F(ObjectLoad, EachFailureHasItsKindAndSentenceAndChangesNothing) {
  WriteFileBytes("no_dots.k10", {0, 0, 0, 0});
  // The last three bytes are cut off, so the counts promise more than the file holds.
  WriteFileBytes("short.k10", std::vector<uint8_t>(kTriangleK10.begin(), kTriangleK10.end() - 3));
  // Numbers are 16-bit with the low byte first: 1 dot, its three coordinates, 1 polygon, then a
  // vertex count of 26, one more than allowed.
  WriteFileBytes("many_vertices.k10", {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 26, 0});
  ASSERT_EQ(mkdir("folder", 0755), 0);
  ASSERT_EQ(mkfifo("fifo.k10", 0644), 0);  // no writer: opening it to read would wait for ever
  struct Case {
    const char* path;
    LoadFailure failure;
    const char* sentence;
  };
  // "short.k10/x" uses a regular file as if it were a directory, which the system reports in its
  // own words. The FIFO and the device must be refused by their type, before a read that would
  // block or have no end.
  const Case cases[] = {
      {"missing.k10", LoadFailure::CannotOpen, "cannot open it: No such file or directory."},
      {"folder", LoadFailure::CannotOpen, "cannot open it: it is not a regular file."},
      {"fifo.k10", LoadFailure::CannotOpen, "cannot open it: it is not a regular file."},
      {"/dev/zero", LoadFailure::CannotOpen, "cannot open it: it is not a regular file."},
      {"short.k10/x", LoadFailure::CannotOpen, "cannot open it: Not a directory."},
      // A regular file whose first bytes cannot be read: a process's memory at address 0.
      {"/proc/self/mem", LoadFailure::CannotRead, "The file could not be read."},
      {"no_dots.k10", LoadFailure::OutsideDataModel,
       "Not a K10 object file, or damaged: the dot count is not between 1 and 300."},
      {"short.k10", LoadFailure::OutsideDataModel, "Not a K10 object file, or damaged: it ends too early."},
      {"many_vertices.k10", LoadFailure::OutsideDataModel,
       "Not a K10 object file, or damaged: a vertex count is not between 0 and 25."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    MakeDistinctObject();
    // Taken anew for each case, so a change is charged to the load that made it.
    const Memory before = Memory::Take();
    alarm(10);  // a load held up by the FIFO ends the test instead of hanging it
    const LoadedObject loaded = LoadObjectFile(c.path);
    alarm(0);
    EXPECT_EQ(loaded.failure, c.failure);
    EXPECT_EQ(loaded.sentence, c.sentence);
    EXPECT_TRUE(loaded.object.dots.empty() && loaded.object.faces.empty()) << "a failed load holds no object";
    EXPECT_TRUE(Memory::Take() == before) << "a failed load leaves the object in memory as it was";
  }
}

TEST_F(ObjectLoad, AGoodFileLoadsOnlyWhenPutInMemory) {
  WriteFileBytes("tri.k10", kTriangleK10);
  MakeDistinctObject();
  const Memory before = Memory::Take();
  // Loading has two steps: this call reads and checks the file into a separate object, and
  // StartEditingObject below copies that into the globals. A caller can therefore drop a failed
  // load without losing the current object.
  const LoadedObject loaded = LoadObjectFile("tri.k10");
  ASSERT_EQ(loaded.failure, LoadFailure::None);
  EXPECT_EQ(loaded.sentence, "");
  EXPECT_EQ(loaded.object.left_out, 0);
  ASSERT_EQ(loaded.object.dots.size(), 3u);
  EXPECT_EQ(loaded.object.dots[2].z, -3);
  ASSERT_EQ(loaded.object.faces.size(), 1u);
  EXPECT_EQ(loaded.object.faces[0].color, 2);
  EXPECT_TRUE(Memory::Take() == before) << "reading alone changes nothing";

  StartEditingObject(loaded.object);
  EXPECT_EQ(NumOfDots, 3);
  EXPECT_EQ(NumOfPolygons, 1);
  // Coordinates are kept in memory scaled by 65536, so the file's -3 becomes -196608.
  EXPECT_EQ(DotObject[2].oz, -3 * 65536);
  EXPECT_EQ(CurrentDot, 0);
  EXPECT_EQ(CurrentPolygon, 0);
  EXPECT_EQ(CalculationNeeded, 1);
  const int colours[] = {DotObject[0].color, DotObject[1].color, DotObject[2].color};
  // The first dot becomes the current one and takes colour 4; the others get 11.
  EXPECT_EQ(std::vector<int>(colours, colours + 3), (std::vector<int>{4, 11, 11}));
  EXPECT_EQ(Polygon[0].Highlighted, 0);
  EXPECT_EQ(Polygon[1].Highlighted, 1) << "slots past the polygon count stay as they were";
}

TEST_F(ObjectLoad, CountsThePolygonsLeftOut) {
  for (const ErasedDotFile& file : ErasedDotFiles()) {
    SCOPED_TRACE(file.name);
    WriteFileBytes("erased.k10", FileBytes(file.values));
    // Empties memory so that nothing of the previous file can pass for part of this one.
    NewObject();
    const LoadedObject loaded = LoadObjectFile("erased.k10");
    ASSERT_EQ(loaded.failure, LoadFailure::None) << loaded.sentence;
    EXPECT_EQ(loaded.object.left_out, file.left_out);
    StartEditingObject(loaded.object);
    // The helper returns a description of the first mismatch or an empty text, so a failure prints
    // what differs.
    EXPECT_EQ(DifferenceFromKept(file), "");
  }
}

// A typed name finds its file whatever the case, as on DOS, unless two files match it.
TEST_F(ObjectLoad, ATypedNameIsFoundAsDosWouldFindIt) {
  WriteFileBytes("Tri.k10", kTriangleK10);
  // These two names differ only in case, so the test needs a file system that tells them apart.
  WriteFileBytes("twin.k10", kTriangleK10);
  WriteFileBytes("TWIN.K10", kTriangleK10);
  struct Case {
    const char* typed;
    LoadFailure failure;
  };
  // TRI.K10 matches just one file and loads it. Twin.k10 matches both twin.k10 and TWIN.K10 but
  // neither exactly, so it is refused rather than guessed.
  const Case cases[] = {
      {"Tri.k10", LoadFailure::None},        {"TRI.K10", LoadFailure::None},
      {"twin.k10", LoadFailure::None},  // the exact name wins
      {"Twin.k10", LoadFailure::CannotOpen}, {"", LoadFailure::CannotOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const LoadedObject loaded = LoadTypedObjectFile(c.typed);
    EXPECT_EQ(loaded.failure, c.failure) << loaded.sentence;
    // A file that loads is the triangle with its 3 dots; a refused name must leave the object
    // empty.
    EXPECT_EQ(loaded.object.dots.size(), c.failure == LoadFailure::None ? 3u : 0u);
  }
}

}  // namespace
