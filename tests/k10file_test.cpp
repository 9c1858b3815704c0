// The .k10 object file: exact bytes, round trips, and files outside the data model.
#include "ui/k10file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geometry/fixedl.h"
#include "state/state.h"
#include "tests/erased_dot_files.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian 16-bit values, as the file holds them.
Bytes Values(std::initializer_list<int> values) {
  Bytes out;
  // The low byte goes first, and negatives come out in two's complement: 300 gives 2C 01, -1 gives
  // FF FF.
  for (int v : values) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  return out;
}

// Takes the left side by value, so the shared prefixes below, such as one_dot, stay unchanged when
// a case appends to them.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Fixed point with 16 fraction bits: Fx(10) is 655360 and Fx(-0.25) is -16384.
Fixedpoint Fx(double v) { return static_cast<Fixedpoint>(v * 65536.0); }

// Passes objects through a real file in a scratch folder. Save and Load both use the same path, so
// each replaces what the other left there; the bytes Save returns are a copy and outlive that.
class K10File : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEditorState();
    NewObject();
    ASSERT_FALSE(scratch_.path().empty());
  }

  std::string Path() const { return scratch_.path() + "/object.k10"; }

  Bytes Save() {
    FILE* f = std::fopen(Path().c_str(), "wb");
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(WriteK10(f));
    // Closing flushes the buffered output; reading the file back before this could miss its end.
    std::fclose(f);
    std::ifstream in(Path(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  // Puts the bytes in the file and hands back what ReadK10 returns: null when the object was
  // taken, otherwise the text of the refusal.
  const char* Load(const Bytes& bytes) {
    {
      // The inner block ends the stream's life, so the bytes are on file before fopen reads them.
      std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    FILE* f = std::fopen(Path().c_str(), "rb");
    EXPECT_NE(f, nullptr);
    const char* result = ReadK10(f);
    std::fclose(f);
    return result;
  }

  ScratchDir scratch_{"kob-k10"};
};

TEST_F(K10File, WritesTheDocumentedBytes) {
  struct Case {
    const char* name;
    void (*build)();
    Bytes expected;
  };
  // A new object is one dot at the origin and no polygons: a count of 1, three zero coordinates
  // and a count of 0, 2 + 6 + 2 = 10 bytes.
  const Case cases[] = {
      {"new object", [] {}, {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"triangle",
       [] {
         NumOfDots = 3;
         DotObject[1].ox = Fx(10);
         DotObject[2].oy = Fx(10);
         DotObject[2].oz = Fx(-3);
         NumOfPolygons = 1;
         Polygon[0].NumOfVertices = 3;
         Polygon[0].vertex[0] = 0, Polygon[0].vertex[1] = 1, Polygon[0].vertex[2] = 2;
         Polygon[0].color = 2;
       },
       kTriangleK10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each build function sets just what differs from a new object, so the previous case must be
    // cleared first.
    NewObject();
    c.build();
    EXPECT_EQ(Save(), c.expected);
  }
}

TEST_F(K10File, RoundTripKeepsIntegerPartsVertexListsAndColours) {
  // Fractions and negatives: the file keeps the floor of each coordinate.
  const double coords[][3] = {{7.75, -2.5, 0.5}, {-0.25, 499.9, -500.0}, {3.0, -1.0, 12.125}};
  // Floor, not truncation toward zero: -2.5 becomes -3 and -0.25 becomes -1.
  const int floors[][3] = {{7, -3, 0}, {-1, 499, -500}, {3, -1, 12}};
  NumOfDots = 3;
  for (int i = 0; i < 3; i++) {
    DotObject[i].ox = Fx(coords[i][0]);
    DotObject[i].oy = Fx(coords[i][1]);
    DotObject[i].oz = Fx(coords[i][2]);
    DotObject[i].color = 4;
  }
  // Every polygon size from 0 to 25 vertices; colours outside 1..15 survive as stored.
  NumOfPolygons = kMaxVertices + 1;
  // Two counts of 2 bytes and 6 bytes a dot. Each polygon then adds 4 bytes for its vertex count
  // and colour and 2 for each vertex, so the whole comes to 22 + 26 * 4 + 2 * 325 = 776.
  size_t expected_size = 4 + 6 * 3;
  for (int p = 0; p < NumOfPolygons; p++) {
    Polygon[p].NumOfVertices = p;
    for (int v = 0; v < p; v++) Polygon[p].vertex[v] = (p + v) % 3;
    Polygon[p].color = p == 0 ? 0 : p == 1 ? 300 : p == 2 ? -7 : p % 15 + 1;
    // The file has no place for this mark, so it must be 0 after loading.
    Polygon[p].Highlighted = 1;
    expected_size += 4 + 2 * p;
  }
  PolygonTYPE saved[kMaxVertices + 1];
  // NewObject and Load overwrite the global array, so the expected values are copied out
  // beforehand.
  std::memcpy(saved, Polygon, sizeof saved);

  const Bytes bytes = Save();
  EXPECT_EQ(bytes.size(), expected_size);
  NewObject();
  ASSERT_EQ(Load(bytes), nullptr);

  ASSERT_EQ(NumOfDots, 3);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(DotObject[i].ox, floors[i][0] * 65536);
    EXPECT_EQ(DotObject[i].oy, floors[i][1] * 65536);
    EXPECT_EQ(DotObject[i].oz, floors[i][2] * 65536);
    // Dot colours are not in the file: the 4 set above is lost and a loaded dot gets 11.
    EXPECT_EQ(DotObject[i].color, 11);
  }
  ASSERT_EQ(NumOfPolygons, kMaxVertices + 1);
  for (int p = 0; p < NumOfPolygons; p++) {
    SCOPED_TRACE(p);
    ASSERT_EQ(Polygon[p].NumOfVertices, p);
    for (int v = 0; v < p; v++) EXPECT_EQ(Polygon[p].vertex[v], saved[p].vertex[v]);
    EXPECT_EQ(Polygon[p].color, saved[p].color);
    EXPECT_EQ(Polygon[p].Highlighted, 0);
  }
}

TEST_F(K10File, ReadingLeavesUnnamedFieldsAndUnusedSlotsAlone) {
  // Marks every slot, so a reader that cleared whole records or whole arrays would show.
  for (int i = 0; i < kMaxDots; i++) DotObject[i].wx = DotObject[i].ox = 1000 + i;
  for (int i = 0; i < kMaxPolygons; i++) Polygon[i].vertex[kMaxVertices - 1] = Polygon[i].normalox = 77;
  // Two dots, one polygon of one vertex, then trailing bytes that are not part of the object.
  ASSERT_EQ(Load(Values({2, 1, 2, 3, -4, -5, -6, 1, 1, 1, 9}) + Values({123, 456})), nullptr);
  EXPECT_EQ(DotObject[1].oz, -6 * 65536);
  EXPECT_EQ(DotObject[0].wx, 1000);  // not named by the reading step
  EXPECT_EQ(DotObject[2].ox, 1002);  // beyond the dot count
  EXPECT_EQ(Polygon[0].vertex[0], 1);
  EXPECT_EQ(Polygon[0].vertex[kMaxVertices - 1], 77);
  EXPECT_EQ(Polygon[0].normalox, 77);
  // The marking above does not touch colours, so this is still the value from before the load.
  EXPECT_EQ(Polygon[1].color, 0);  // beyond the polygon count
}

TEST_F(K10File, LoadsAnObjectAtEveryLimit) {
  Bytes bytes = Values({kMaxDots});
  for (int i = 0; i < kMaxDots; i++) bytes = bytes + Values({-32768, 32767, i});
  bytes = bytes + Values({kMaxPolygons});
  for (int p = 0; p < kMaxPolygons; p++) {
    bytes = bytes + Values({kMaxVertices});
    // Counts down from the last dot slot, so the highest valid index is used as well; the final
    // vertex is kMaxDots - 1 - (kMaxVertices - 1).
    for (int v = 0; v < kMaxVertices; v++) bytes = bytes + Values({kMaxDots - 1 - v});
    bytes = bytes + Values({p % 15 + 1});
  }
  ASSERT_EQ(Load(bytes + Values({1, 2, 3})), nullptr);
  EXPECT_EQ(NumOfDots, kMaxDots);
  EXPECT_EQ(NumOfPolygons, kMaxPolygons);
  // -32768 in the upper 16 bits is the lowest value a 32-bit fixed-point number holds.
  EXPECT_EQ(DotObject[kMaxDots - 1].ox, static_cast<Fixedpoint>(0x80000000u));
  EXPECT_EQ(DotObject[kMaxDots - 1].oy, 32767 * 65536);
  EXPECT_EQ(Polygon[kMaxPolygons - 1].vertex[kMaxVertices - 1], kMaxDots - kMaxVertices);
}

// A refusal can come late in the file, after good dots and polygons have been read. Even then
// nothing of the object in memory may have changed, so values must not reach the arrays before the
// whole file is accepted.
TEST_F(K10File, RefusesFilesOutsideTheDataModelAndKeepsTheObject) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Bytes one_dot = Values({1, 5, 6, 7});
  // The cases with too high a count carry enough bytes for it, so the count itself has to be
  // refused and not a short file: 26 vertices are followed by 27 values, the last being the
  // colour, and 401 polygons by 4 bytes each, enough for empty ones.
  const Case cases[] = {
      {"empty file", {}},
      {"half a value", {0x01}},
      {"no dots", Values({0, 0})},
      {"negative dot count", Values({-1, 0})},
      {"301 dots", Values({301}) + Bytes(6 * 301, 0) + Values({0})},
      {"ends inside the dots", Values({2, 1, 2, 3, 4})},
      {"no polygon count", one_dot},
      {"negative polygon count", one_dot + Values({-1})},
      {"401 polygons", one_dot + Values({401}) + Bytes(401 * 4, 0)},
      {"26 vertices", one_dot + Values({1, 26}) + Bytes(2 * 27, 0)},
      {"negative vertex count", one_dot + Values({1, -1, 1})},
      {"ends inside a vertex list", one_dot + Values({1, 3, 0, 0})},
      {"no colour", one_dot + Values({1, 1, 0})},
      {"second polygon missing", one_dot + Values({2, 1, 0, 2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A distinctive object in memory, to see that nothing of it changes.
    for (int i = 0; i < kMaxDots; i++) DotObject[i] = DotTYPE{i, -i, 2 * i, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 5};
    // Fills the slots past the counts too, since the comparison below covers the whole arrays.
    for (int i = 0; i < kMaxPolygons; i++) {
      Polygon[i] = PolygonTYPE{};
      Polygon[i].NumOfVertices = i % 26;
      Polygon[i].vertex[0] = i % 7;
      Polygon[i].color = 3;
      Polygon[i].Highlighted = 1;
    }
    NumOfDots = 7, NumOfPolygons = 9;
    DotTYPE dots[kMaxDots];
    PolygonTYPE polygons[kMaxPolygons];
    std::memcpy(dots, DotObject, sizeof dots);
    std::memcpy(polygons, Polygon, sizeof polygons);

    const char* refusal = Load(c.bytes);
    // Has to stop the test here, because strstr must not be given a null pointer.
    ASSERT_NE(refusal, nullptr);
    EXPECT_NE(std::strstr(refusal, "K10 object file"), nullptr) << refusal;
    EXPECT_EQ(NumOfDots, 7);
    EXPECT_EQ(NumOfPolygons, 9);
    EXPECT_EQ(std::memcmp(dots, DotObject, sizeof dots), 0);
    EXPECT_EQ(std::memcmp(polygons, Polygon, sizeof polygons), 0);
  }
}

TEST_F(K10File, LeavesOutPolygonsOnDotsTheFileLacks) {
  for (const ErasedDotFile& file : ErasedDotFiles()) {
    SCOPED_TRACE(file.name);
    NewObject();
    // Starts at a value no count can have, so a reader that left it unset when nothing was dropped
    // would fail.
    int left_out = -1;
    {
      std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
      const Bytes bytes = FileBytes(file.values);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    FILE* f = std::fopen(Path().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadK10(f, &left_out), nullptr);
    std::fclose(f);
    EXPECT_EQ(left_out, file.left_out);
    EXPECT_EQ(DifferenceFromKept(file), "");
  }
  // A negative vertex number names no dot either.
  NewObject();
  int left_out = -1;
  // One dot, then two polygons of one vertex: the first names dot -1 and has colour 2, the second
  // names dot 0 and has colour 3. The survivor moves down into slot 0.
  const Bytes bytes = Values({1, 5, 6, 7, 2, 1, -1, 2, 1, 0, 3});
  // fmemopen takes a non-const pointer, but the stream is opened for reading, so the bytes are not
  // written.
  FILE* f = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
  ASSERT_EQ(ReadK10(f, &left_out), nullptr);
  std::fclose(f);
  EXPECT_EQ(left_out, 1);
  ASSERT_EQ(NumOfPolygons, 1);
  EXPECT_EQ(Polygon[0].color, 3);
}

TEST_F(K10File, WritesPolygonsOnErasedDotsAsTheyStand) {
  // The objects as they stand after the erasures: every index is written as it is.
  for (const ErasedDotFile& file : ErasedDotFiles()) {
    SCOPED_TRACE(file.name);
    const Bytes bytes = FileBytes(file.values);
    NumOfDots = file.values[0];
    for (int i = 0; i < NumOfDots; i++) {
      DotObject[i].ox = FromInt(file.values[1 + 3 * i]);
      DotObject[i].oy = FromInt(file.values[2 + 3 * i]);
      DotObject[i].oz = FromInt(file.values[3 + 3 * i]);
    }
    // The values are the dot count, three coordinates a dot, then the polygon count: with 4 dots
    // that count is at index 13. From there the index walks on, as polygons differ in length.
    size_t at = 1 + 3 * NumOfDots;
    NumOfPolygons = file.values[at++];
    for (int p = 0; p < NumOfPolygons; p++) {
      Polygon[p].NumOfVertices = file.values[at++];
      for (int v = 0; v < Polygon[p].NumOfVertices; v++) Polygon[p].vertex[v] = file.values[at++];
      Polygon[p].color = file.values[at++];
    }
    // Shows that the object in memory really has the stray polygons; otherwise the byte comparison
    // would prove nothing about them.
    EXPECT_EQ(PolygonsOffTheDots(), file.left_out);
    EXPECT_EQ(Save(), bytes);
  }
}

}  // namespace
