// Recovery copies on real files: what is written, where, under which name, how many are
// kept, and what a failure does.
#include "ui/recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "geometry/fixedl.h"
#include "state/state.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"
#include "ui/k10file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The object's bytes through the real writer.
Bytes ObjectFileBytes(const fs::path& scratch) {
  const fs::path path = scratch / "object.k10";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return {};
  WriteK10(file);
  std::fclose(file);
  return ReadFileBytes(path);
}

std::string CopyName(std::time_t when, int number = 1) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return std::string("unsaved-") + stamp + (number == 1 ? "" : "-" + std::to_string(number)) + ".k10";
}

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class Recovery : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_FALSE(scratch_.path().empty());
    NoteObjectStored();  // the start-up object
  }

  // Runs KeepRecoveryCopy with its standard output and error caught.
  void Keep() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    KeepRecoveryCopy();
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
  }

  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder))
      for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  void MoveDot(int oz) { DotObject[0].oz = FromInt(oz); }

  ScratchDir scratch_{"kob-recovery"};
  const fs::path root_ = scratch_.path();
  const fs::path folder_ = root_ / "state" / "kob";  // neither folder exists yet
  ScopedEnv state_home_{"XDG_STATE_HOME", (root_ / "state").string()};
  std::string out_, err_;
};

TEST_F(Recovery, OnlyAnObjectChangedSinceItWasStoredIsKept) {
  struct Case {
    const char* name;
    std::function<void()> change;
    bool kept;
  } cases[] = {
      {"the start-up object", [] {}, false},
      {"a dot moved", [this] { MoveDot(5); }, true},
      {"a dot moved, then the object stored",
       [this] {
         MoveDot(5);
         NoteObjectStored();
       },
       false},
      {"a dot moved and moved back",
       [this] {
         MoveDot(5);
         MoveDot(0);
       },
       false},
      {"only a fraction the file does not keep", [] { DotObject[0].oz = 0x8000; }, false},
      {"a polygon recoloured after a store",
       [] {
         NumOfDots = 3;
         NumOfPolygons = 1;
         Polygon[0] = PolygonTYPE{};
         Polygon[0].NumOfVertices = 3;
         Polygon[0].vertex[1] = 1;
         Polygon[0].vertex[2] = 2;
         Polygon[0].color = 2;
         NoteObjectStored();
         Polygon[0].color = 9;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewObject();
    NoteObjectStored();
    fs::remove_all(root_ / "state");
    c.change();
    Keep();
    EXPECT_EQ(err_, "");
    const std::vector<std::string> names = Names(folder_);
    if (!c.kept) {
      EXPECT_EQ(out_, "");
      EXPECT_TRUE(names.empty());
      continue;
    }
    ASSERT_EQ(names.size(), 1u);
    const fs::path copy = folder_ / names[0];
    EXPECT_EQ(out_, "The unsaved object was kept in " + copy.string() + "\n");
    EXPECT_EQ(ReadFileBytes(copy), ObjectFileBytes(root_));
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The copy is an object file like any other.
    const Bytes saved = ObjectFileBytes(root_);
    NewObject();
    FILE* file = std::fopen(copy.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadK10(file), nullptr);
    std::fclose(file);
    EXPECT_EQ(ObjectFileBytes(root_), saved);
  }
}

// In one run a second call adds nothing; in a later run (the same object opened from a link
// and left, time after time) the newest copy holding it is named again. Only the newest
// counts: an older copy may be the next to go.
TEST_F(Recovery, TheSameObjectKeptAgainAddsNoCopy) {
  const auto later_run = [] {
    NewObject();
    NoteObjectStored();
  };
  MoveDot(5);
  Keep();
  ASSERT_EQ(Names(folder_).size(), 1u);
  const fs::path first = folder_ / Names(folder_)[0];
  Keep();
  EXPECT_EQ(out_, "");
  EXPECT_EQ(Names(folder_).size(), 1u);
  later_run();
  MoveDot(5);
  Keep();
  EXPECT_EQ(out_, "The unsaved object was kept in " + first.string() + "\n");
  EXPECT_EQ(Names(folder_).size(), 1u);
  MoveDot(6);
  Keep();
  EXPECT_NE(out_, "");
  EXPECT_EQ(Names(folder_).size(), 2u);
  later_run();
  MoveDot(5);
  Keep();
  EXPECT_EQ(Names(folder_).size(), 3u);
  EXPECT_EQ(out_.find(first.string()), std::string::npos) << out_;
}

TEST_F(Recovery, TheFolderComesFromXdgStateHomeOrHome) {
  struct Case {
    const char* name;
    std::optional<std::string> state_home;
    fs::path folder;
  } cases[] = {
      {"XDG_STATE_HOME", (root_ / "xdg").string(), root_ / "xdg" / "kob"},
      {"unset: under HOME", std::nullopt, root_ / "home" / ".local" / "state" / "kob"},
      {"empty: under HOME", "", root_ / "home" / ".local" / "state" / "kob"},
      {"a relative path is ignored", "relative", root_ / "home" / ".local" / "state" / "kob"},
  };
  const ScopedEnv home("HOME", (root_ / "home").string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv state("XDG_STATE_HOME", c.state_home);
    fs::remove_all(root_ / "home");
    NoteObjectStored();
    MoveDot(DotObject[0].oz == 0 ? 7 : 0);
    Keep();
    EXPECT_EQ(err_, "");
    const std::vector<std::string> names = Names(c.folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(out_, "The unsaved object was kept in " + (c.folder / names[0]).string() + "\n");
  }
}

// Every name a copy made now could take is held by an older copy: the new copy takes the
// next free number, and no old copy changes.
TEST_F(Recovery, ACopyNeverReplacesAnother) {
  fs::create_directories(folder_);
  const std::time_t now = std::time(nullptr);
  const Bytes old_copy = {'o', 'l', 'd'};
  std::vector<std::string> old_names;
  for (std::time_t t = now - 1; t <= now + 5; t++) old_names.push_back(CopyName(t));
  for (const std::string& name : old_names) WriteFileBytes(folder_ / name, old_copy);
  MoveDot(5);
  Keep();
  MoveDot(6);
  Keep();
  for (const std::string& name : old_names) EXPECT_EQ(ReadFileBytes(folder_ / name), old_copy) << name;
  std::vector<std::string> made;
  for (const std::string& name : Names(folder_))
    if (std::find(old_names.begin(), old_names.end(), name) == old_names.end()) made.push_back(name);
  ASSERT_EQ(made.size(), 2u);
  std::vector<int> heights;  // the dot's z, low byte first
  for (const std::string& name : made) {
    EXPECT_TRUE(name.ends_with("-2.k10") || name.ends_with("-3.k10")) << name;
    heights.push_back(ReadFileBytes(folder_ / name).at(6));
  }
  std::sort(heights.begin(), heights.end());
  EXPECT_EQ(heights, (std::vector<int>{5, 6}));
}

// Beyond the newest 20, a copy is removed only once it is a week old: a burst of quits
// never costs a copy made minutes before.
TEST_F(Recovery, TheNewestTwentyCopiesAreKeptAndNoneYoungerThanAWeekIsRemoved) {
  std::vector<std::string> old_copies;
  for (int s = 0; s <= 24; s++) {
    char name[64];
    std::snprintf(name, sizeof name, "unsaved-20200101-0000%02d.k10", s);
    old_copies.push_back(name);
  }
  // Made in that second after the plain name: 2 before 10.
  old_copies.push_back("unsaved-20200101-000024-2.k10");
  old_copies.push_back("unsaved-20200101-000024-10.k10");
  const std::vector<std::string> others = {"notes.txt", "unsaved-draft.k10", "unsaved-20200101-000000.txt",
                                           "unsaved-20200101-000000-.k10"};
  const std::time_t now = std::time(nullptr);
  const std::time_t eight_days = 8 * 24 * 3600, six_days = 6 * 24 * 3600;
  struct Case {
    const char* name;
    std::function<std::time_t(size_t)> age;  // of old_copies[i], in seconds
  } cases[] = {
      {"all a week old: the newest 19 stay beside the new one", [&](size_t) { return eight_days; }},
      {"all made seconds ago: none goes", [](size_t) { return std::time_t{10}; }},
      {"six days old: none goes", [&](size_t) { return six_days; }},
      {"the 3 oldest young, the rest old: only the old beyond 20 go",
       [&](size_t i) { return i < 3 ? std::time_t{10} : eight_days; }},
  };
  const size_t beyond_twenty = old_copies.size() - 19;  // with the new copy, these are the oldest
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::permissions(folder_, fs::perms::owner_all);
    for (size_t i = 0; i < old_copies.size(); i++) {
      const fs::path path = folder_ / old_copies[i];
      WriteFileBytes(path, {1});
      const timespec times[2] = {{now - c.age(i), 0}, {now - c.age(i), 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    for (const std::string& name : others) WriteFileBytes(folder_ / name, {1});
    NoteObjectStored();
    MoveDot(DotObject[0].oz == 0 ? 5 : 0);
    EXPECT_TRUE(KeepRecoveryCopy());
    Keep();  // the same object: no second copy, no output
    ASSERT_EQ(err_, "");
    std::vector<std::string> expected;
    for (size_t i = 0; i < old_copies.size(); i++)
      if (i >= beyond_twenty || c.age(i) < eight_days) expected.push_back(old_copies[i]);
    expected.insert(expected.end(), others.begin(), others.end());
    std::vector<std::string> names = Names(folder_);
    ASSERT_EQ(names.size(), expected.size() + 1);
    std::erase_if(names, [&](const std::string& n) {
      return std::find(expected.begin(), expected.end(), n) == expected.end() && n.starts_with("unsaved-2");
    });
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
  }
}

// A state folder that another user could have put there or may write to is not used: the
// copy is refused with one line, and nothing in the folder is touched.
TEST_F(Recovery, AFolderNotTheUsersOwnIsNotUsed) {
  struct Case {
    const char* name;
    fs::perms mode;
    bool other_owner;
    const char* why;
  } cases[] = {
      {"open to all", fs::perms::all, false, "others may write to the folder, so it is not used"},
      {"writable by the group", fs::perms::owner_all | fs::perms::group_all, false,
       "others may write to the folder, so it is not used"},
      {"another user's", fs::perms::owner_all, true, "the folder belongs to another user, so it is not used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.other_owner && geteuid() != 0) {
      std::printf("skipped: a folder of another user needs root to make\n");
      continue;
    }
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const fs::path theirs = folder_ / "unsaved-20000101-000000.k10";
    WriteFileBytes(theirs, {7});
    const timespec old_times[2] = {{0, 0}, {0, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, theirs.c_str(), old_times, 0), 0);
    fs::permissions(folder_, c.mode);
    if (c.other_owner) {
      ASSERT_EQ(chown(folder_.c_str(), 65534, 65534), 0);
    }
    NoteObjectStored();
    MoveDot(DotObject[0].oz == 0 ? 5 : 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(KeepRecoveryCopy());
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_, "kob: the unsaved object could not be kept in " + folder_.string() + ": " + c.why + "\n");
    EXPECT_EQ(Names(folder_), std::vector<std::string>{theirs.filename().string()});
    fs::permissions(folder_, fs::perms::owner_all);
  }
}

// A copy that cannot be written is reported on standard error, and the call returns.
TEST_F(Recovery, AFailureIsReportedAndTheCallReturns) {
  WriteFileBytes(root_ / "a-file", {1});
  fs::create_directories(root_ / "taken");
  WriteFileBytes(root_ / "taken" / "kob", {1});
  struct Case {
    const char* name;
    fs::path state_home;
  } cases[] = {
      {"a file in the way of the state folder", root_ / "a-file"},
      {"a file named like the program's folder", root_ / "taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv state("XDG_STATE_HOME", c.state_home.string());
    MoveDot(5);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(KeepRecoveryCopy());
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_, "kob: the unsaved object could not be kept in " + (c.state_home / "kob").string() +
                        ": Not a directory\n");
  }
  // The object is still unsaved: the next call with a usable folder keeps it.
  Keep();
  EXPECT_EQ(err_, "");
  EXPECT_EQ(Names(folder_).size(), 1u);
}

}  // namespace
