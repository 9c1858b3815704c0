// Shared fixture: a fresh headless machine and the editor's globals at their start values.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "state/state.h"

// The .k10 bytes of a small triangle: dots (0,0,0), (10,0,0) and (0,10,-3) in object
// coordinates, and one polygon 0 1 2 of ramp 2. Worked out by hand from the format.
extern const std::vector<uint8_t> kTriangleK10;

// Reads one of the sample objects of objects/ into the object arrays, as loading does; false
// when the file is missing or refused.
bool LoadSampleObject(const std::string& name);

class EditorTest : public ::testing::Test {
 protected:
  // Headless backend installed, the machine and the program's own state reset as at load,
  // the program's start-up without the intro: the state of the first editor frame.
  void SetUp() override;
  void TearDown() override;
  // Back to the state SetUp leaves, with the script emptied: for each case of a table that
  // needs a fresh start.
  void Restart();

  // Every scripted key has been read by the program.
  bool AllKeysRead() const;
  // Both pages filled with one colour, to see what a dialog draws or clears.
  void FillBothPages(uint8_t colour);
  // Runs n frames of the editor.
  void Frames(int n);
  // True when the 8x8-font text expected stands at (x, y) on the page in colour: every
  // glyph pixel of its cells holds the colour and no other pixel of the cells does.
  bool PageShowsText(unsigned page, int x, int y, int color, const std::string& expected);
  // One row of the text screen, trailing blanks removed.
  std::string TextRow(int row);
  // True when some row of the text screen reads exactly text (trailing blanks removed).
  bool ScreenHasRow(const std::string& text);
  // The whole text screen, a line a row, for failure messages.
  std::string ScreenText();
  // The text screen's rows from the top read as given (trailing blanks removed).
  void ExpectTextRows(const std::vector<std::string>& rows);

  HeadlessBackend backend;
};
