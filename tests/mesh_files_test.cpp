// Meshes of other formats through the real k10 tool beside the tests: opened in the load
// dialog, written by the save dialog, refused, and the child process's limits.
#include "ui/mesh_files.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/child_process.h"
#include "state/state.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"
#include "ui/current_file.h"
#include "ui/filemenu.h"
#include "ui/recovery.h"
#include "ui/startfile.h"

namespace {

TEST(MeshFiles, NamesGoToK10ByTheirExtensionInAnyCase) {
  struct Case {
    // The trailing underscore is needed because export is a C++ keyword.
    const char* name;
    bool import, export_;
  };
  // The extension counts only after a dot in the last part of the path, so "obj" and
  // "dir.obj/file" are both refused. Import takes more formats than export: .blend, .3ds, .fbx and
  // .off can be read but not written.
  for (const Case& c : {Case{"pig.stl", true, true}, Case{"PIG.OBJ", true, true}, Case{"a.Glb", true, true},
                        Case{"a.blend", true, false}, Case{"a.3ds", true, false}, Case{"a.fbx", true, false},
                        Case{"a.off", true, false}, Case{"a.k10", false, false}, Case{"obj", false, false},
                        Case{"dir.obj/file", false, false}, Case{"", false, false}}) {
    EXPECT_EQ(IsMeshImportName(c.name), c.import) << c.name;
    EXPECT_EQ(IsMeshExportName(c.name), c.export_) << c.name;
  }
}

TEST(MeshFiles, ImportLimitsFromTheEnvironmentAreClampedAndGarbageIgnored) {
  struct Case {
    const char *cpu, *memory;
    unsigned seconds;
    uint64_t megabytes;
  };
  // Seconds are held to 1..3600 and megabytes to 64..65536, with 60 and 2048 as defaults. A number
  // out of range moves to the nearest end, even one too long for any integer type. Text that is
  // not digits throughout, such as "5s" or " 512", gives the default rather than its numeric part.
  for (const Case& c : {Case{nullptr, nullptr, 60, 2048}, Case{"", "", 60, 2048}, Case{"1", "100", 1, 100},
                        Case{"0", "1", 1, 64}, Case{"99999999999999999999999", "70000", 3600, 65536},
                        Case{"5s", "2G", 60, 2048}, Case{"-3", " 512", 60, 2048},
                        Case{"3600", "65536", 3600, 65536}, Case{"0x10", "1e3", 60, 2048}}) {
    const ChildLimits limits = ImportLimitsFrom(c.cpu, c.memory);
    EXPECT_EQ(limits.cpu_seconds, c.seconds) << (c.cpu ? c.cpu : "unset");
    // Shifting by 20 turns megabytes into bytes. The 64-bit type matters: 65536 << 20 is 2 to the
    // power 36.
    EXPECT_EQ(limits.memory_bytes, c.megabytes << 20) << (c.memory ? c.memory : "unset");
  }
}

TEST(ChildProcess, PassesArgumentsWholeAndTakesItsOutput) {
  // A shell would split this argument at the semicolon and run $(c). Getting it back unchanged
  // shows that it reached echo as one argument.
  const ChildResult r = RunChild({"/bin/echo", "a b; $(c)"}, ChildLimits{}, [] { usleep(1000); });
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.output, "a b; $(c)\n");
  EXPECT_FALSE(RunChild({"/nonexistent/k10"}, ChildLimits{}, [] { usleep(1000); }).exit_status == 0);
}

TEST(ChildProcess, LimitsStopARunawayChild) {
  // The loop uses up its one second of processor time, while the 1 GiB of memory leaves that limit
  // out of play. The system may send SIGXCPU or SIGKILL for this, so both are accepted.
  const ChildResult spin = RunChild({"/bin/sh", "-c", "while :; do :; done"},
                                    ChildLimits{1, uint64_t{1} << 30}, [] { usleep(5000); });
  EXPECT_TRUE(spin.signal == SIGXCPU || spin.signal == SIGKILL) << spin.signal;
  // Here the memory is the tight limit, 1 << 20 bytes or 1 MiB. The child may die by a signal or
  // exit with an error, depending on where it runs short.
  const ChildResult big = RunChild({CompanionProgram("k10"), "info", "/dev/null"}, ChildLimits{60, 1 << 20},
                                   [] { usleep(1000); });
  EXPECT_TRUE(big.ran);
  EXPECT_TRUE(big.signal != 0 || big.exit_status != 0);
}

TEST(ChildProcess, WaitThatThrowsEndsTheChild) {
  // A type local to this test, so that no other exception can satisfy the expectation.
  struct Stop {};
  EXPECT_THROW(RunChild({"/bin/sleep", "30"}, ChildLimits{}, [] { throw Stop{}; }), Stop);
}

class MeshDialogTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_TRUE(work_.entered());
  }
  // Makes a scratch directory the current one, so the bare names typed in the dialogs refer to
  // files there.
  CurrentScratchDir work_{"kob-mesh"};
};

TEST_F(MeshDialogTest, ExportedMeshesOpenInTheLoadDialog) {
  ASSERT_TRUE(LoadSampleObject("ship.k10"));
  const int ship_dots = NumOfDots;
  for (const char* name : {"ship.obj", "SHIP.GLB"}) {
    SCOPED_TRACE(name);
    // The name and Enter answer the dialog; the space answers the wait for a key after its
    // message.
    backend.PushKeys(std::string(name) + "\r ");
    SaveObject();
    EXPECT_TRUE(ScreenHasRow(std::string("Object exported to ") + name + ".")) << ScreenText();
  }
  EXPECT_EQ(CurrentFile(), "");
  // The second file was written as SHIP.GLB and is typed here in lower case, so finding it must
  // not depend on case.
  for (const char* name : {"ship.obj", "ship.glb"}) {
    SCOPED_TRACE(name);
    NewObject();
    // Marks the empty object as stored, so the change reported after the load can come only from
    // the import.
    NoteObjectStored();
    backend.PushKeys(std::string(name) + "\r ");
    LoadObject();
    EXPECT_TRUE(ScreenHasRow("Object loaded.")) << ScreenText();
    EXPECT_EQ(NumOfDots, ship_dots);
    EXPECT_EQ(CurrentFile(), "");
    EXPECT_TRUE(ObjectChangedSinceStored());
  }
}

TEST_F(MeshDialogTest, RefusedImportKeepsTheObject) {
  WriteFileBytes("pig.stl", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'e', 's', 'h'});
  for (const char* name : {"pig.stl", "none.obj", "/dev/zero.obj"}) {
    SCOPED_TRACE(name);
    NewObject();
    // Two dots stand for the user's object; a refused import must leave that count alone.
    NumOfDots = 2;
    backend.PushKeys(std::string(name) + "\r ");
    LoadObject();
    EXPECT_FALSE(ScreenHasRow("Object loaded.")) << ScreenText();
    EXPECT_TRUE(ScreenHasRow("Press any key to return to editor"));
    EXPECT_EQ(NumOfDots, 2);
  }
  // The screen is that of the last name, /dev/zero.obj.
  EXPECT_TRUE(ScreenHasRow("Cannot open input file."));
}

// kob FILE on a mesh that does not import: standard error gives k10's reason in kob's one
// line, and the text screen gives it after what k10 read.
TEST_F(MeshDialogTest, AFailedImportAtStartGivesK10sReason) {
  WriteFileBytes("garbage.obj", {'\x01', '\x02', 'x', '\n'});
  // Three vertices on one straight line and a face through them: a readable file whose only
  // triangle has no area.
  WriteFileBytes("line.obj",
                 {'v', ' ', '0', ' ', '0', ' ', '0', '\n', 'v', ' ', '1', ' ', '1', ' ', '1', '\n',
                  'v', ' ', '2', ' ', '2', ' ', '2', '\n', 'f', ' ', '1', ' ', '2', ' ', '3', '\n'});
  struct Case {
    const char* name;
    const char* reason;  // what follows "kob: NAME: "
    const char* read;    // a line of k10's that comes before its reason on the screen, or null
    bool kobs_own;       // kob finds the fault itself: the screen gives its own sentence
  };
  std::filesystem::create_directory("folder.obj");
  for (const Case& c :
       {Case{"garbage.obj", "cannot read it: the file is not a readable OBJ", nullptr, false},
        Case{"line.obj", "cannot be simplified to within 300 dots and 400 polygons", "Read line.obj", false},
        Case{"nothere.obj", "cannot open it: No such file or directory.", nullptr, true},
        Case{"folder.obj", "cannot open it: it is not a regular file.", nullptr, true}}) {
    SCOPED_TRACE(c.name);
    NewObject();
    FileToOpenAtStart = c.name;
    testing::internal::CaptureStderr();
    // No keys were pushed, so the wait for a key after the message runs out of script and throws.
    // That is the expected way out here.
    EXPECT_THROW(LoadFileToOpenAtStart(), ScriptExhausted);
    const std::string err = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(err.rfind(std::string("kob: ") + c.name + ": " + c.reason, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const std::string screen = ScreenText();
    if (c.kobs_own) {
      EXPECT_NE(screen.find("Cannot open input file."), std::string::npos) << screen;
      continue;
    }
    const size_t reason = screen.find(std::string("k10: ") + c.name + ": " + c.reason);
    EXPECT_NE(reason, std::string::npos) << screen;
    if (c.read) {
      // This also proves the line is there: a missing one gives npos, which is not less than the
      // reason's position.
      EXPECT_LT(screen.find(c.read), reason) << screen;
    }
  }
  // The pointer is global, so it is cleared to keep later tests from opening the last name.
  FileToOpenAtStart = nullptr;
}

}  // namespace
