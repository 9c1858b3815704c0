// The file the editor works on, on real files: which file Ctrl+S writes, what the window's
// title says in each state, and a file named at start that does not load.
#include "ui/current_file.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "edit/history.h"
#include "platform/machine/machine.h"
#include "state/state.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"
#include "ui/startfile.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr char kSave = 0x13;  // Ctrl+S
constexpr char kUndo = 0x1A;  // Ctrl+Z

class CurrentFileTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_TRUE(work_.entered());
    ASSERT_FALSE(models_.path().empty());
    WriteFileBytes(models_.path() + "/ship.k10", kTriangleK10);
  }
  void TearDown() override {
    FileToOpenAtStart = nullptr;
    EditorTest::TearDown();
  }
  // Keys for the editor, run until every one is read.
  void Type(const std::string& keys) {
    backend.PushKeys(keys);
    for (int frame = 0; frame < 40 && !AllKeysRead(); frame++) Frames(1);
    ASSERT_TRUE(AllKeysRead()) << ScreenText();
    Frames(1);
  }
  std::string ship() const { return models_.path() + "/ship.k10"; }

  CurrentScratchDir work_{"kob-work"};
  ScratchDir models_{"kob-models"};
};

// kob FOLDER/ship.k10 run from another folder: Ctrl+S writes that file, says so as the save
// dialog does and adds no step to undo; the title follows each state.
TEST_F(CurrentFileTest, CtrlSSavesToTheFileNamedAtStartAndTheTitleFollows) {
  Frames(1);
  EXPECT_EQ(backend.title, "KOB");
  const std::string name = ship();
  FileToOpenAtStart = name.c_str();
  LoadFileToOpenAtStart();
  Frames(1);
  EXPECT_EQ(CurrentFile(), ship());
  EXPECT_EQ(backend.title, "KOB - ship.k10");

  Type("4");  // dot 0 one step left: ox grows by 10
  EXPECT_EQ(backend.title, "KOB - ship.k10 *");
  ASSERT_EQ(chdir(models_.path().c_str()), 0);  // a later change of folder moves nothing
  ASSERT_EQ(chdir(work_.path().c_str()), 0);
  Type(std::string(1, kSave) + " ");
  ExpectTextRows({"SAVE OBJECT", "===========", "", "", "", "K10 object saved.", "", "",
                  "Press any key to return to editor"});
  Bytes expected = kTriangleK10;
  expected[2] = 10;  // dot 0's x
  EXPECT_EQ(ReadFileBytes(ship()), expected);
  EXPECT_TRUE(fs::is_empty(work_.path()));
  EXPECT_EQ(machine.mode, VideoMode::Graphics);
  EXPECT_EQ(backend.title, "KOB - ship.k10");

  Type(std::string(1, kUndo));  // the move comes back: the save left no step of its own
  EXPECT_EQ(DotObject[0].ox, 0);
  EXPECT_EQ(backend.title, "KOB - ship.k10 *");

  Type("fn");
  EXPECT_EQ(CurrentFile(), "");
  EXPECT_EQ(backend.title, "KOB");
}

TEST_F(CurrentFileTest, LoadAndSaveDialogsMakeTheCurrentFile) {
  Type("fl" + ship() + "\r ");
  EXPECT_EQ(CurrentFile(), ship());
  Type("fsmine.k10\r ");
  EXPECT_EQ(CurrentFile(), work_.path() + "/mine.k10");
  EXPECT_EQ(backend.title, "KOB - mine.k10");
  Type("4" + std::string(1, kSave) + " ");
  EXPECT_EQ(ReadFileBytes("mine.k10")[2], 10);
  EXPECT_EQ(ReadFileBytes(ship()), kTriangleK10);
  // A save that fails leaves the current file as it was.
  Type("fs/nowhere/at/all.k10\r ");
  EXPECT_EQ(CurrentFile(), work_.path() + "/mine.k10");
}

TEST_F(CurrentFileTest, CtrlSWithoutAFileOpensTheSaveDialog) {
  backend.PushKeys(std::string(1, kSave));
  EXPECT_THROW(Frames(1), ScriptExhausted);
  EXPECT_EQ(TextRow(0), "SAVE OBJECT");
  EXPECT_TRUE(ScreenText().find("Enter filename (filename.K10) :") != std::string::npos) << ScreenText();
  Restart();
  Type(std::string(1, kSave) + "new.k10\r ");
  EXPECT_EQ(ReadFileBytes("new.k10"), Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(backend.title, "KOB - new.k10");
}

TEST_F(CurrentFileTest, CtrlSReportsAFailedSaveAndKeepsTheMark) {
  const std::string gone = models_.path() + "/gone";
  fs::create_directory(gone);
  WriteFileBytes(gone + "/a.k10", kTriangleK10);
  Type("fl" + gone + "/a.k10\r 4");
  fs::remove_all(gone);
  backend.PushKeys(std::string(1, kSave));
  EXPECT_THROW(Frames(1), ScriptExhausted);
  EXPECT_EQ(TextRow(0), "SAVE OBJECT");
  EXPECT_TRUE(ScreenHasRow("Cannot open output file.") ||
              ScreenText().find("The object was not saved") != std::string::npos)
      << ScreenText();
  EXPECT_TRUE(ScreenHasRow("Press any key to return to editor"));
  Type(" ");
  EXPECT_EQ(backend.title, "KOB - a.k10 *");
}

TEST_F(CurrentFileTest, TitleShowsNamesItCannotPrintAsQuestionMarks) {
  const std::string odd = models_.path() + "/b\xC3\xA4r\x01\xFF.k10";
  WriteFileBytes(odd, kTriangleK10);
  FileToOpenAtStart = odd.c_str();
  LoadFileToOpenAtStart();
  Frames(1);
  EXPECT_EQ(backend.title, "KOB - b\xC3\xA4r??.k10");
}

// From a file manager there is no terminal: the reason stands on the text screen as the load
// dialog gives it, and a key starts the editor with the new object and no file.
TEST_F(CurrentFileTest, FileNamedAtStartThatDoesNotLoadIsReportedOnTheTextScreen) {
  WriteFileBytes("bad.k10", {0, 0, 0, 0});
  struct Case {
    const char* name;
    const char* message;
  };
  for (const Case& c :
       {Case{"bad.k10", "Not a K10 object file, or damaged: the dot count is not between 1 and 300."},
        Case{"none.k10", "Cannot open input file."}}) {
    SCOPED_TRACE(c.name);
    Restart();
    FileToOpenAtStart = c.name;
    EXPECT_THROW(LoadFileToOpenAtStart(), ScriptExhausted);
    ExpectTextRows(
        {"LOAD OBJECT", "===========", "", "", "", c.message, "", "", "Press any key to return to editor"});
    Restart();
    backend.PushKeys(" ");
    LoadFileToOpenAtStart();
    EXPECT_EQ(machine.mode, VideoMode::Graphics);
    EXPECT_EQ(NumOfDots, 1);
    EXPECT_EQ(CurrentFile(), "");
  }
}

}  // namespace
