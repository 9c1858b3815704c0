// File names between the text screen (code page 437) and the host (UTF-8): typed names found
// as DOS would find them, listed names shown without a control byte, and every listed name
// typed back opening the file it shows.
#include "platform/host/hostnames.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/intro.h"
#include "platform/dos/conio.h"
#include "platform/dos/xlib.h"
#include "platform/machine/listing.h"
#include "platform/machine/machine.h"
#include "state/state.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"
#include "ui/filemenu.h"
#include "ui/k10file.h"

namespace {

namespace fs = std::filesystem;

class HostNames : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_TRUE(scratch_.entered());
  }
  // An object of `dots` dots at the origin and no polygon, under a name made from outside.
  static void WriteObject(const std::string& host_name, int dots) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(dots), 0};
    bytes.resize(2 + 6 * static_cast<size_t>(dots) + 2);
    WriteFileBytes(host_name, bytes);
  }
  // Which object a load gets: its dot count, or -1 when the file cannot be opened or read.
  static int DotsLoadedFrom(const std::string& host_name) {
    FILE* file = std::fopen(host_name.c_str(), "rb");
    if (!file) return -1;
    const char* refused = ReadK10(file);
    std::fclose(file);
    return refused ? -1 : NumOfDots;
  }
  static std::vector<std::string> FilesHere() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  CurrentScratchDir scratch_{"kob-names"};
};

TEST_F(HostNames, TypedNameFindsTheFileAsDosWould) {
  for (const char* name : {"café.k10", "Straße.k10", "Σ.k10", "MiXeD.K10", "caf\x82.k10", "plain.k10"})
    WriteObject(name, 1);
  fs::create_directory("Sub");
  WriteObject("Sub/Inner.K10", 1);

  struct Case {
    const char* name;
    const char* typed;  // code page 437, as the console's line input gives it
    const char* host;
  };
  const Case cases[] = {
      {"exact ascii", "plain.k10", "plain.k10"},
      {"accented letter to utf-8", "caf\x82.k10", "café.k10"},
      {"ascii case", "mixed.k10", "MiXeD.K10"},
      {"accented capital", "CAF\x90.K10", "café.k10"},
      {"sharp s has no capital", "STRA\341E.K10", "Straße.k10"},
      {"greek small sigma", "\xE5.K10", "Σ.k10"},
      {"old code page byte on disk, typed as listed", "CAF?.k10", "caf\x82.k10"},
      {"case within a folder", "Sub/inner.k10", "Sub/Inner.K10"},
      {"no such file: as typed, in utf-8", "new\x82.k10", "newé.k10"},
      {"no such folder", "none/plain.k10", "none/plain.k10"},
      {"case of the folder is not looked up", "sub/Inner.K10", "sub/Inner.K10"},
      {"a folder only", "Sub/", "Sub/"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ambiguous = true;
    EXPECT_EQ(HostFileName(c.typed, &ambiguous), c.host);
    EXPECT_FALSE(ambiguous);
  }
}

TEST_F(HostNames, TwoMatchesAreAmbiguousAndAnExactNameWins) {
  WriteObject("KOB.k10", 1);
  WriteObject("kob.K10", 2);
  bool ambiguous = false;
  EXPECT_EQ(HostFileName("kob.k10", &ambiguous), "kob.k10");
  EXPECT_TRUE(ambiguous);
  EXPECT_EQ(HostFileName("kob.k10"), "kob.k10");  // the flag is optional

  EXPECT_EQ(HostFileName("kob.K10", &ambiguous), "kob.K10");
  EXPECT_FALSE(ambiguous);

  // Two names the text screen shows alike are ambiguous too.
  WriteObject("日本.k10", 3);
  WriteObject("\xff\xfe.k10", 4);
  EXPECT_EQ(HostFileName("??.k10", &ambiguous), "??.k10");
  EXPECT_TRUE(ambiguous);
}

// The dialogs and the intro through the names they are given.
TEST_F(HostNames, DialogsAndTheIntroFindNamesAsDosWould) {
  WriteObject("Kob.K10", 2);

  // Loading a name in another case opens the file.
  backend.PushKeys("KOB.k10\r ");
  LoadObject();
  EXPECT_TRUE(ScreenHasRow("Object loaded.")) << ScreenText();
  EXPECT_EQ(NumOfDots, 2);

  // The intro's kob.k10 is found the same way.
  backend.PushKeys("k");
  Intro();
  EXPECT_GT(backend.retraces, 0u);
  EXPECT_FALSE(kbhit());

  // Saving to it replaces that file instead of making a second one; a new name with an
  // accented letter reaches the disk in UTF-8.
  NumOfDots = 3;
  for (const char* typed : {"kob.K10", "caf\x82.k10"}) {
    backend.PushKeys(std::string(typed) + "\r ");
    SaveObject();
    EXPECT_TRUE(ScreenHasRow("K10 object saved.")) << ScreenText();
  }
  EXPECT_EQ(FilesHere(), (std::vector<std::string>{"Kob.K10", "café.k10"}));
  EXPECT_EQ(DotsLoadedFrom("Kob.K10"), 3);
  EXPECT_EQ(DotsLoadedFrom("café.k10"), 3);

  // Two files that match are refused, by the load dialog and by the intro.
  WriteObject("KOB.K10", 4);
  backend.PushKeys("kob.k10\r ");
  LoadObject();
  EXPECT_TRUE(ScreenHasRow("Cannot open input file.")) << ScreenText();
  EXPECT_EQ(NumOfDots, 3);
  const unsigned retraces = backend.retraces;
  backend.PushKeys("k");
  Intro();
  EXPECT_EQ(backend.retraces, retraces);
  EXPECT_TRUE(kbhit());
}

TEST_F(HostNames, ShownNameNeverHoldsAControl) {
  struct Case {
    const char* host;
    const char* shown;
  };
  const Case cases[] = {
      {"café", "caf\x82"},
      {"₧░Σ√", "\x9E\xB0\xE4\xFB"},
      {"日本", "??"},
      {"a\rb\bc\nd\te\033f\x7fg\x01", "a?b?c?d?e?f?g?"},
      {"caf\x82", "caf?"},
      {"\xE6\x97", "??"},
      {"\xC3\xA9\xC3", "\x82?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(ShownFileName(c.host), c.shown);
  }
}

// Names made by other programs: listed by the load dialog as the text screen can show them,
// then each typed back as shown, which opens the very file it shows.
TEST_F(HostNames, EveryListedNameTypedBackLoadsItsFile) {
  struct Name {
    const char* host;
    const char* shown;
  };
  const Name names[] = {
      {"café.k10", "caf\x82.k10"},
      {"Straße.k10", "Stra\341e.k10"},
      {"日本.k10", "??.k10"},
      {"₧░Σ√.k10", "\x9E\xB0\xE4\xFB.k10"},
      {"cr\rhides.k10", "cr?hides.k10"},
      {"bs\b\b\bx.k10", "bs???x.k10"},
      {"nl\nx.k10", "nl?x.k10"},
      {"esc\x1b[2J.k10", "esc?[2J.k10"},
      {"tab\t.k10", "tab?.k10"},
      {"del\x7f.k10", "del?.k10"},
      {"caf\x82.k10", "caf?.k10"},
      {"\xff\xfe\xfd.k10", "???.k10"},
  };
  const int count = static_cast<int>(std::size(names));
  for (int i = 0; i < count; i++) WriteObject(names[i].host, i + 1);
  WriteObject(".kob.k10.kobsave-1-0", 1);  // a save's temporary file is never listed

  for (int i = 0; i < count; i++) {
    SCOPED_TRACE(names[i].shown);
    backend.PushKeys(std::string(names[i].shown) + "\r ");
    LoadObject();
    EXPECT_TRUE(ScreenHasRow("Object loaded.")) << ScreenText();
    EXPECT_EQ(NumOfDots, i + 1);
    if (i > 0) continue;

    // The dialog's listing, from row 3: five names a line in 16-column cells, then the
    // count. No name moved the cursor or left a control byte on the screen.
    std::vector<std::string> listed;
    const int first_row = 5, name_rows = (count + 4) / 5;
    for (int row = first_row; row < first_row + name_rows; row++) {
      const std::string text = TextRow(row);
      for (char ch : text) EXPECT_FALSE(static_cast<uint8_t>(ch) < 0x20 || ch == 0x7F) << "row " << row;
      for (size_t col = 0; col < text.size(); col += 16) {
        std::string cell = text.substr(col, 16);
        while (!cell.empty() && cell.back() == ' ') cell.pop_back();
        listed.push_back(cell);
      }
    }
    EXPECT_EQ(TextRow(first_row + name_rows).substr(0, 17), "       12 file(s)");
    std::vector<std::string> expected;
    for (const Name& n : names) expected.push_back(n.shown);
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
  }
}

TEST_F(HostNames, ListingHeadingShowsTheFolderWithoutControls) {
  const std::string folder = "sub\rfolder日";
  fs::create_directory(folder);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  x_text_mode();
  const int result = ListObjectFiles();
  ASSERT_EQ(chdir(".."), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(TextRow(0), " Directory of " + scratch_.path() + "/sub?folder?");
  EXPECT_EQ(TextRow(2), "File not found");
}

}  // namespace
