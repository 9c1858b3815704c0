/*
 * Puts the editor into a known state on a headless backend and reads back what it drew. SetUp
 * installs the backend and calls Restart, which resets machine and program state before running
 * the start-up. Tests then script keys, run frames and inspect page memory or text rows through
 * the helpers here.
 */
#include "tests/test_support.h"

#include <cstdio>
#include <cstring>

#include "app/editor.h"
#include "platform/dos/xlib.h"
#include "platform/machine/font.h"
#include "platform/machine/machine.h"
#include "state/state.h"
#include "ui/k10file.h"
#include "ui/program_state.h"

// Little-endian 16-bit words: the dot count 3, three words per dot, the polygon count 1, then its
// vertex count 3, the vertices 0 1 2 and the colour 2. FD FF is -3.
const std::vector<uint8_t> kTriangleK10 = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00,
                                           0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0xFD, 0xFF, 0x01, 0x00,
                                           0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x02, 0x00};

bool LoadSampleObject(const std::string& name) {
  const std::string path = std::string(KOB_SOURCE_DIR) + "/objects/" + name;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  // Null means the file was accepted.
  const char* refused = ReadK10(file);
  std::fclose(file);
  return refused == nullptr;
}

void EditorTest::SetUp() {
  InstallBackend(&backend);
  Restart();
}

void EditorTest::Restart() {
  // Assigned in place, so the pointer given to InstallBackend stays valid while unread keys are
  // dropped.
  backend = HeadlessBackend{};
  // The program as it is loaded, then its start-up.
  ResetMachine();
  ResetProgramState();
  StartUp();
  NewObject();  // as after the intro
  // Must follow NewObject, which sets ViewMode to 0.
  ViewMode = 2;
}

// The backend is a member of the fixture, so it is uninstalled before it is destroyed.
void EditorTest::TearDown() { InstallBackend(nullptr); }

bool EditorTest::AllKeysRead() const { return backend.keys.empty() && !KeyWaiting(); }

void EditorTest::FillBothPages(uint8_t colour) {
  std::memset(PageMemory(VisiblePageOffs), colour, kPageSize);
  std::memset(PageMemory(HiddenPageOffs), colour, kPageSize);
}

void EditorTest::Frames(int n) {
  for (int i = 0; i < n; i++) RunEditor();
}

bool EditorTest::PageShowsText(unsigned page, int x, int y, int color, const std::string& expected) {
  // Every glyph pixel of every cell holds the colour and no other pixel of the cells does.
  const uint8_t* mem = PageMemory(page);
  if (!mem) return false;
  for (size_t i = 0; i < expected.size(); i++) {
    // The cast keeps characters above 127 from becoming a negative index where char is signed.
    const uint8_t* glyph = kFont8x8[static_cast<uint8_t>(expected[i])];
    for (int row = 0; row < 8; row++) {
      for (int bit = 0; bit < 8; bit++) {
        const int px = x + 8 * static_cast<int>(i) + bit, py = y + row;
        if (px < 0 || px >= kPageWidth || py < 0 || py >= kPageHeight) return false;
        // Bit 7 is the leftmost pixel of a glyph row.
        const bool on = (glyph[row] >> (7 - bit)) & 1;
        // Fails both on a glyph pixel of another colour and on a background pixel that happens to
        // have the text's colour.
        if ((mem[py * kPageWidth + px] == (color & 0xFF)) != on) return false;
      }
    }
  }
  return true;
}

std::string EditorTest::TextRow(int row) {
  char buf[kTextCols + 1];
  TextRowString(row, buf);
  std::string s(buf);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool EditorTest::ScreenHasRow(const std::string& text) {
  for (int r = 0; r < kTextRows; r++)
    if (TextRow(r) == text) return true;
  return false;
}

std::string EditorTest::ScreenText() {
  std::string all;
  for (int r = 0; r < kTextRows; r++) all += TextRow(r) + "\n";
  return all;
}

void EditorTest::ExpectTextRows(const std::vector<std::string>& rows) {
  // Rows below the given ones are not checked.
  ASSERT_LE(rows.size(), static_cast<size_t>(kTextRows));
  for (size_t r = 0; r < rows.size(); r++) EXPECT_EQ(TextRow(static_cast<int>(r)), rows[r]) << "row " << r;
}
