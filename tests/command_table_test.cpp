// The key table against every other place that names the keys: the help screen the program
// shows, the fuzzer's dictionary and the man page. A key added to one and not the others
// fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "kob_version.h"
#include "platform/headless/headless.h"
#include "state/state.h"
#include "tests/test_support.h"

namespace {

using KeySet = std::set<int>;

constexpr int kUndoKey = 0x1A;  // Ctrl+Z
constexpr int kRedoKey = 0x19;  // Ctrl+Y
constexpr int kSaveKey = 0x13;  // Ctrl+S

KeySet TableKeys() {
  KeySet keys;
  for (const Command& command : Commands()) keys.insert(command.key);
  return keys;
}

std::string Shown(const KeySet& keys) {
  std::string s;
  for (int key : keys)
    s += key < 0x20 ? "^" + std::string(1, static_cast<char>(key + '@')) + " "
                    : std::string(1, static_cast<char>(key)) + " ";
  return s;
}

std::vector<std::string> SourceLines(const std::string& path) {
  std::ifstream in(std::string(KOB_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(in) << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CommandTable, HasOneRowAKeyAndMoveRunsOnlyAmongChanges) {
  KeySet seen;
  for (const Command& command : Commands()) {
    EXPECT_TRUE(seen.insert(command.key).second) << "two rows for " << command.key;
    EXPECT_NE(command.key, 0) << "0 starts every two-byte key";
    if (command.flags & kMoveRun) {
      EXPECT_TRUE(command.flags & kChangesObject) << command.key;
    }
    EXPECT_EQ(FindCommand(command.key), &command);
  }
  EXPECT_EQ(FindCommand(0), nullptr);
  EXPECT_EQ(FindCommand('\r'), nullptr);
}

class CommandTableScreens : public EditorTest {
 protected:
  // The keys that the help screen's rows "K = what it does" name, from the text screen.
  void ReadHelpKeys(KeySet& keys) {
    for (int r = 0; r < 25; r++) {
      const std::string row = TextRow(r);
      const size_t equals = row.find(" = ");
      if (equals == std::string::npos) continue;
      const std::string name = row.substr(0, equals);
      if (name == "Arrow keys on keypad") {
        keys.insert({'8', '2', '4', '6'});
      } else if (name.size() == 1 || name.ends_with(" on keypad")) {
        keys.insert(static_cast<uint8_t>(name[0]));
      } else {
        ADD_FAILURE() << "help row names no key: " << row;
      }
    }
  }
};

// The help screen is the DOS one and stays as it was; undo, redo and Ctrl+S came after it.
TEST_F(CommandTableScreens, HelpScreenNamesEveryKeyButUndoRedoAndSave) {
  KeySet help;
  backend.PushKeys("?");  // the first part, waiting for a key
  EXPECT_THROW(Frames(1), ScriptExhausted);
  ReadHelpKeys(help);
  Restart();
  backend.PushKeys("?\r");  // the second part
  EXPECT_THROW(Frames(1), ScriptExhausted);
  ReadHelpKeys(help);

  KeySet expected = TableKeys();
  expected.erase(kUndoKey);
  expected.erase(kRedoKey);
  expected.erase(kSaveKey);
  EXPECT_EQ(Shown(help), Shown(expected));
}

// Reads name="value" lines with \xNN escapes, as libFuzzer does.
std::map<std::string, std::string> DictionaryEntries() {
  std::map<std::string, std::string> entries;
  for (const std::string& line : SourceLines("fuzz/editor.dict")) {
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find("=\"");
    EXPECT_TRUE(equals != std::string::npos && line.back() == '"') << line;
    if (equals == std::string::npos) continue;
    std::string value;
    for (size_t i = equals + 2; i + 1 < line.size(); i++) {
      if (line[i] == '\\' && line[i + 1] == 'x') {
        value.push_back(static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16)));
        i += 3;
      } else if (line[i] == '\\') {
        value.push_back(line[++i]);
      } else {
        value.push_back(line[i]);
      }
    }
    entries[line.substr(0, equals)] = value;
  }
  return entries;
}

TEST(CommandTable, FuzzDictionaryHasAKeyEntryForEveryRow) {
  KeySet dict;
  for (const auto& [name, value] : DictionaryEntries()) {
    if (!name.starts_with("key_")) continue;
    EXPECT_EQ(value.size(), 1u) << name;
    if (!value.empty()) dict.insert(static_cast<uint8_t>(value[0]));
  }
  EXPECT_EQ(Shown(dict), Shown(TableKeys()));
}

// The key names the man page writes in bold, as key bytes. F5 comes as 0 and then its scan
// code 0x3F, which is '?'.
int ManKey(std::string name) {
  if (name == "\\-") return '-';
  if (name == "F5") return '?';
  if (name.size() == 6 && name.starts_with("Ctrl+")) return name[5] & 0x1F;
  if (name.size() == 1) return static_cast<uint8_t>(name[0]);
  ADD_FAILURE() << "the man page names a key the table cannot hold: " << name;
  return -1;
}

// The words of a .B or .BR line; quoted words stay whole.
std::vector<std::string> MacroWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) {
    if (word.front() == '"') {
      while (word.size() < 2 || word.back() != '"') {
        std::string more;
        if (!(in >> more)) break;
        word += " " + more;
      }
    }
    words.push_back(word);
  }
  return words;
}

// Each .TP of the KEYS section up to the window's own keys names its keys on the next line:
// .B words are all keys, .BR words alternate key and plain text.
TEST(CommandTable, ManPageDescribesEveryKeyOfTheTable) {
  const std::vector<std::string> lines = SourceLines("man/kob.1");
  KeySet man;
  bool in_keys = false;
  for (size_t i = 0; i + 1 < lines.size(); i++) {
    if (lines[i] == ".SH KEYS") in_keys = true;
    if (lines[i] == ".SS The window") break;
    if (!in_keys || lines[i] != ".TP") continue;
    std::vector<std::string> words = MacroWords(lines[i + 1]);
    ASSERT_FALSE(words.empty());
    const std::string macro = words.front();
    words.erase(words.begin());
    ASSERT_TRUE(macro == ".B" || macro == ".BR") << lines[i + 1];
    for (size_t w = 0; w < words.size(); w += macro == ".BR" ? 2 : 1) man.insert(ManKey(words[w]));
  }
  EXPECT_EQ(Shown(man), Shown(TableKeys()));
}

TEST(CommandTable, ManPageTitleNamesTheVersion) {
  std::string title;
  for (const std::string& line : SourceLines("man/kob.1"))
    if (line.starts_with(".TH ")) title = line;
  EXPECT_NE(title.find("\"KOB " KOB_VERSION "\""), std::string::npos) << title;
}

// What a .k10 file would hold of the object.
struct ObjectFileContent {
  std::vector<Fixedpoint> coords;
  std::vector<std::vector<int>> polygons;  // vertices, then the colour ramp
  bool operator==(const ObjectFileContent&) const = default;
};

ObjectFileContent FileContent() {
  ObjectFileContent c;
  for (int i = 0; i < NumOfDots; i++)
    for (Fixedpoint v : {DotObject[i].ox, DotObject[i].oy, DotObject[i].oz}) c.coords.push_back(v);
  for (int p = 0; p < NumOfPolygons; p++) {
    std::vector<int> v(Polygon[p].vertex, Polygon[p].vertex + Polygon[p].NumOfVertices);
    v.push_back(Polygon[p].color);
    c.polygons.push_back(v);
  }
  return c;
}

// Undo leaves no step for a command without kChangesObject, so such a command had better
// leave the object alone. Undo and redo move between the steps themselves.
TEST_F(CommandTableScreens, CommandsOutsideUndoLeaveTheObjectAsItIs) {
  for (const Command& command : Commands()) {
    if (command.flags & kChangesObject || command.key == kUndoKey || command.key == kRedoKey) continue;
    SCOPED_TRACE(std::string(1, static_cast<char>(command.key)));
    Restart();
    ASSERT_TRUE(LoadSampleObject("house.k10"));
    CurrentDot = 3;
    CurrentPolygon = 2;
    const ObjectFileContent before = FileContent();
    // Enter answers every question a dialog asks; in the editor it does nothing.
    backend.PushKeys(std::string(1, static_cast<char>(command.key)) + "\r\r\r\r\r\r");
    for (int frame = 0; frame < 8 && !AllKeysRead(); frame++) Frames(1);
    EXPECT_TRUE(AllKeysRead());
    EXPECT_TRUE(FileContent() == before);
  }
}

}  // namespace
