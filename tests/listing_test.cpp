// The wide, paged listing of the object files of the current directory.
#include "platform/machine/listing.h"

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/conio.h"
#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

class Listing : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_TRUE(scratch_.entered());
    x_text_mode();
  }
  static void Touch(const std::string& name, int size = 0) {
    std::ofstream(name, std::ios::binary) << std::string(static_cast<size_t>(size), 'k');
  }
  static std::string Padded(const std::string& name, size_t width) {
    return name + std::string(width - name.size(), ' ');
  }

  CurrentScratchDir scratch_{"kob-listing"};
  const std::string& dir_ = scratch_.path();
};

TEST_F(Listing, ShowsObjectFilesInColumnsWithACount) {
  for (const char* name : {"d.k10", "B.K10", "a.k10", "f.k10", "c.K10", "e.k10"}) Touch(name, 10);
  Touch("a-rather-long-name.k10", 32);
  const std::string very_long(90, 'z');
  Touch(very_long + ".k10");
  Touch("notes.txt");
  Touch(".hidden.k10");
  Touch("k10");
  fs::create_directory("dir.k10");

  EXPECT_EQ(ListObjectFiles(), 0);
  EXPECT_EQ(TextRow(0), " Directory of " + dir_);
  EXPECT_EQ(TextRow(1), "");
  EXPECT_EQ(TextRow(2),
            Padded("a-rather-long-name.k10", 32) + Padded("a.k10", 16) + Padded("B.K10", 16) + "c.K10");
  EXPECT_EQ(TextRow(3), Padded("d.k10", 16) + Padded("e.k10", 16) + "f.k10");
  EXPECT_EQ(TextRow(4), very_long.substr(0, 79));
  EXPECT_EQ(TextRow(5), "        8 file(s)             92 bytes");
  EXPECT_NE(TextRow(6).find(" bytes free"), std::string::npos);
  EXPECT_EQ(machine.cursor_y, 7);
  EXPECT_EQ(machine.cursor_x, 0);
}

TEST_F(Listing, SaysSoWhenThereIsNothingToList) {
  Touch("object.txt");
  EXPECT_EQ(ListObjectFiles(), 0);
  EXPECT_EQ(TextRow(2), "File not found");
}

// Five names a line: 300 files fill 60 lines, more than two screens.
TEST_F(Listing, PausesAfterEachFullScreen) {
  char name[16];
  for (int i = 0; i < 300; i++) {
    std::snprintf(name, sizeof name, "f%03d.k10", i);
    Touch(name);
  }
  auto names_row = [](int first) {
    std::string row;
    char n[16];
    for (int i = first; i < first + 5; i++) {
      std::snprintf(n, sizeof n, "f%03d.k10", i);
      row += i < first + 4 ? std::string(n) + "        " : n;
    }
    return row;
  };

  // First pause: the heading, 22 lines of names, the prompt on the last row.
  EXPECT_THROW(ListObjectFiles(), ScriptExhausted);
  EXPECT_EQ(TextRow(0), " Directory of " + dir_);
  EXPECT_EQ(TextRow(2), names_row(0));
  EXPECT_EQ(TextRow(23), names_row(105));
  EXPECT_EQ(TextRow(24), "Press any key to continue . . .");

  // After a key, the next screen goes on where the last one stopped: nothing is skipped.
  x_text_mode();
  backend.PushKey(' ');
  EXPECT_THROW(ListObjectFiles(), ScriptExhausted);
  EXPECT_EQ(TextRow(0), "Press any key to continue . . .");
  EXPECT_EQ(TextRow(1), names_row(110));
  EXPECT_EQ(TextRow(23), names_row(220));
  EXPECT_EQ(TextRow(24), "Press any key to continue . . .");

  // Two pauses in all; a key beyond them is left for the editor.
  x_text_mode();
  backend.PushKeys("  z");
  EXPECT_EQ(ListObjectFiles(), 0);
  int count_row = 0;
  while (count_row < kTextRows - 1 && TextRow(count_row) != "      300 file(s)              0 bytes")
    count_row++;
  ASSERT_GE(count_row, 16);
  EXPECT_EQ(TextRow(count_row - 16), "Press any key to continue . . .");
  EXPECT_EQ(TextRow(count_row - 15), names_row(225));
  EXPECT_EQ(TextRow(count_row - 1), names_row(295));
  ASSERT_TRUE(kbhit());
  EXPECT_EQ(getch(), 'z');
}

TEST_F(Listing, CountsLinesFromWhereTheCursorStands) {
  for (int i = 0; i < 5 * 23; i++) Touch("n" + std::to_string(100 + i) + ".k10");
  machine.cursor_y = 20;  // a dialog's heading is already on the screen
  EXPECT_THROW(ListObjectFiles(), ScriptExhausted);
  EXPECT_EQ(TextRow(24), "Press any key to continue . . .");
  EXPECT_EQ(TextRow(20), " Directory of " + dir_);
  EXPECT_EQ(TextRow(22), "n100.k10        n101.k10        n102.k10        n103.k10        n104.k10");
}

// Without a file descriptor to spare the directory cannot be opened, even as root.
TEST_F(Listing, ReportsAnUnreadableDirectory) {
  rlimit saved;
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit none = saved;
  none.rlim_cur = 3;
  setrlimit(RLIMIT_NOFILE, &none);
  const int result = ListObjectFiles();
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_NE(result, 0);
}

}  // namespace
