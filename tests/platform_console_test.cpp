/*
 * Checks text output and keyboard input of the console calls by reading back the text screen, the
 * cursor and the scripted keys. Output goes from cprintf into the cells of the global machine;
 * input goes from the backend's script through the machine's key queue to getch, getche, cgets and
 * cscanf. The fixture installs the backend, resets the machine and only then enters text mode, so
 * a test starts on a blank screen with the cursor at 0,0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/conio.h"
#include "platform/dos/xlib.h"
#include "platform/headless/headless.h"
#include "platform/machine/machine.h"

namespace {

class PlatformConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallBackend(&backend);
    ResetMachine();
    x_text_mode();
  }
  void TearDown() override { InstallBackend(nullptr); }

  // Trailing blanks are stripped, so a blank row reads as an empty string. A row that should end
  // in spaces cannot be told from one that stops earlier.
  static std::string Row(int r) {
    char buf[kTextCols + 1];
    TextRowString(r, buf);
    std::string s(buf);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  static void ExpectCursor(int x, int y) {
    EXPECT_EQ(machine.cursor_x, x);
    EXPECT_EQ(machine.cursor_y, y);
  }

  HeadlessBackend backend;
};

TEST_F(PlatformConsole, PrintfPlacesTextLikeTheConsole) {
  struct Case {
    const char* name;
    std::vector<std::string> prints;
    std::vector<std::string> rows;  // rows 0.. as they must read
    int cursor_x, cursor_y;
  };
  const std::string eighty(80, 'x');
  // The wrap happens as soon as column 80 is filled, not when the next character arrives: 80 x's
  // already leave the cursor at 0,1.
  const Case cases[] = {
      {"newline starts the next line", {"ab\ncd"}, {"ab", "cd"}, 2, 1},
      {"carriage return goes to column 0", {"abcd\rX"}, {"Xbcd"}, 1, 0},
      {"backspace steps back one", {"abc\b\bZ"}, {"aZc"}, 2, 0},
      {"backspace stops at column 0", {"\b\bq"}, {"q"}, 1, 0},
      {"a long line wraps at column 80", {eighty + "yz"}, {eighty, "yz"}, 2, 1},
      {"a full line puts the cursor on the next", {eighty}, {eighty, ""}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    x_text_mode();
    for (const auto& s : c.prints) cprintf("%s", s.c_str());
    for (size_t r = 0; r < c.rows.size(); r++) EXPECT_EQ(Row(static_cast<int>(r)), c.rows[r]) << r;
    ExpectCursor(c.cursor_x, c.cursor_y);
  }
  x_text_mode();
  // The result is the number of characters printed: 3 + 1 + 4 + 1 + 4 = 13.
  EXPECT_EQ(cprintf("%3i|%-4s|%.2f", 7, "ab", 2.5), 13);
  EXPECT_EQ(Row(0), "  7|ab  |2.50");
}

// The help screen's two parts: 21 lines, then 16 more, the last without a line end.
TEST_F(PlatformConsole, PrintingPastTheBottomScrollsUp) {
  for (int i = 1; i <= 21; i++) cprintf("line %d\n", i);
  ExpectCursor(0, 21);
  EXPECT_EQ(Row(0), "line 1");
  for (int i = 22; i <= 36; i++) cprintf("line %d\n", i);
  cprintf("line 37");
  EXPECT_EQ(Row(0), "line 13");
  EXPECT_EQ(Row(24), "line 37");
  ExpectCursor(7, 24);
  // The row scrolled in is blank, light grey on black.
  cprintf("\n");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(machine.text[24][0].attr, kTextAttr);
  EXPECT_EQ(Row(23), "line 37");
}

TEST_F(PlatformConsole, LongOutputNeverLeavesTheScreen) {
  std::string big(5000, 'k');
  cprintf("%s\n%s", big.c_str(), big.c_str());
  EXPECT_GE(machine.cursor_x, 0);
  EXPECT_LT(machine.cursor_x, kTextCols);
  EXPECT_EQ(machine.cursor_y, kTextRows - 1);
  // 5000 characters are 62 full rows and 40 more, so the second string alone covers the screen: 40
  // characters on the bottom row, full rows above.
  EXPECT_EQ(Row(0), std::string(80, 'k'));
}

TEST_F(PlatformConsole, GetcheEchoesAndGetchDoesNot) {
  backend.PushKeys("yn");
  EXPECT_EQ(getche(), 'y');
  EXPECT_EQ(getch(), 'n');
  EXPECT_EQ(Row(0), "y");
  ExpectCursor(1, 0);
  // A two-byte key shows nothing, and Enter only returns the cursor.
  backend.PushKey(0);
  // 0x48 alone would be the letter H. It stays off the screen because the 0 read by the call
  // before marks it as a second byte.
  backend.PushKey(0x48);
  backend.PushKey(13);
  EXPECT_EQ(getche(), 0);
  EXPECT_EQ(getche(), 0x48);
  EXPECT_EQ(getche(), 13);
  EXPECT_EQ(Row(0), "y");
  ExpectCursor(0, 0);
}

TEST_F(PlatformConsole, KbhitSeesScriptKeysWithoutTakingThem) {
  EXPECT_EQ(kbhit(), 0);
  backend.PushKeys("a");
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(getch(), 'a');
  EXPECT_EQ(kbhit(), 0);
}

TEST_F(PlatformConsole, KeysBeyondAFullBufferWaitInTheScript) {
  std::string keys;
  for (int i = 0; i < 300; i++) keys += static_cast<char>('a' + i % 26);
  backend.PushKeys(keys);
  EXPECT_EQ(kbhit(), 1);
  // kbhit moves script keys into the queue until that is full and leaves the rest behind. The loop
  // below checks that refilling loses no key and keeps their order.
  EXPECT_EQ(machine.key_count, kKeyQueueSize);
  for (int i = 0; i < 300; i++) ASSERT_EQ(getch(), 'a' + i % 26) << i;
  EXPECT_THROW(getch(), ScriptExhausted);
}

TEST_F(PlatformConsole, LineInputEditsAndNeverOverrunsItsBuffer) {
  struct Case {
    const char* name;
    std::string keys;
    int size;
    std::string line, shown;
  };
  // Size counts the terminator, so size 4 keeps three characters. With abcdef, backspace, X the d,
  // e and f are dropped, the backspace removes c and X takes its place. The two-byte case needs an
  // explicit length because of its zero bytes, and its literal is split because b would otherwise
  // be read as a hex digit of the escape before it.
  const Case cases[] = {
      {"plain line", "abc\r", 80, "abc", "abc"},
      {"empty line", "\r", 80, "", ""},
      {"backspace edits", "abc\b\bd\r", 80, "ad", "ad"},
      {"backspace on an empty line", "\b\bx\r", 80, "x", "x"},
      {"cut at size - 1", "abcdef\r", 4, "abc", "abc"},
      {"room again after a backspace", "abcdef\bX\r", 4, "abX", "abX"},
      {"size 1 holds only the end", "abc\r", 1, "", ""},
      {"two-byte keys are ignored",
       std::string("a\0\x48"
                   "b\0\x53\r",
                   7),
       80, "ab", "ab"},
      {"control keys are ignored", "a\x1b\tb\r", 80, "ab", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    x_text_mode();
    cprintf(">");
    backend.PushKeys(c.keys);
    char buffer[96];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(cgets(buffer, c.size), buffer);
    EXPECT_EQ(std::string(buffer), c.line);
    EXPECT_EQ(buffer[c.size], '#');  // nothing written past the buffer
    // The prompt must survive too: backspace on an empty line may not rub out what was printed
    // before the input began.
    EXPECT_EQ(Row(0), ">" + c.shown);
    ExpectCursor(0, 1);
    EXPECT_TRUE(backend.keys.empty());
  }
}

TEST_F(PlatformConsole, BackspaceErasesAcrossALineWrap) {
  cprintf("%s", std::string(79, 'p').c_str());
  // The a fills column 79 and the b lands on row 1, so the second backspace has to climb back to
  // row 0. A backspace printed by cprintf stops at column 0 instead.
  backend.PushKeys("ab\b\b\r");
  char buffer[16];
  cgets(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(Row(0), std::string(79, 'p'));
  EXPECT_EQ(Row(1), "");
}

TEST_F(PlatformConsole, ScanfReadsOneLineAndReportsWhatItConverted) {
  struct Case {
    const char* name;
    std::string keys;
    int converted;
    float value;
  };
  // 77 spaces leave room for two digits in a line of 79, so 12345 is read as 12. Where nothing
  // converts, the variable must keep the -7 it was given.
  const Case cases[] = {
      {"a number", "2.5\r", 1, 2.5f},
      {"edited number", "9\b0.25\r", 1, 0.25f},
      {"no number", "abc\r", 0, -7.0f},
      {"empty lines are skipped", "\r \r2\r", 1, 2.0f},
      {"a line cut at 79 characters", std::string(77, ' ') + "12345\r", 1, 12.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    x_text_mode();
    backend.PushKeys(c.keys);
    float value = -7.0f;
    EXPECT_EQ(cscanf("%f", &value), c.converted);
    if (c.converted) {
      EXPECT_FLOAT_EQ(value, c.value);
    } else {
      EXPECT_EQ(value, -7.0f);
    }
    EXPECT_TRUE(backend.keys.empty());
  }
}

// gets and scanf share one buffer of typed lines: scanf leaves what follows its number, and
// the next of them reads it before the keyboard. getch reads the keyboard, ending the line.
TEST_F(PlatformConsole, ScanfLeavesTheRestOfItsLineForTheNextRead) {
  struct Case {
    const char* name;
    std::string keys;
    std::string reads;  // f scanf("%f"), g gets (9 bytes), k getch
    std::vector<std::string> results;
  };
  // In the fkf case getch throws away the unread 6, so the next number comes from the new line: 7.
  const Case cases[] = {
      {"two numbers on one line", "1.5 -2\r", "ff", {"1.5", "-2"}},
      {"the rest of the line goes to gets", "7 rest of it\r", "fg", {"7", " rest of "}},
      {"the line end goes with the number", "7\rname\r", "fg", {"7", "name"}},
      {"a blank rest goes too", "7  \t\rname\r", "fg", {"7", "name"}},
      {"blank lines before the number", "\r  \r\t3\r", "f", {"3"}},
      {"a line with no number is dropped", "abc 1\r4\r", "ff", {"none", "4"}},
      {"after a number the rest may fail alone", "5 x\r6\r", "fff", {"5", "none", "6"}},
      {"getch ends the line and reads the keyboard", "5 6\rx7\r", "fkf", {"5", "x", "7"}},
      {"gets takes a whole line, scanf the next", "8 9\r10\r", "gf", {"8 9", "10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend.PushKeys(c.keys);
    std::vector<std::string> results;
    for (const char read : c.reads) {
      if (read == 'f') {
        float value = 0;
        char text[32] = "none";
        if (cscanf("%f", &value) == 1) std::snprintf(text, sizeof text, "%g", value);
        results.push_back(text);
      } else if (read == 'g') {
        char line[16];
        std::memset(line, '#', sizeof line);
        // Nine characters fit beside the terminator: " rest of ". The cut-off "it" is dropped with
        // its line, or the length checked below would not be 0.
        results.push_back(cgets(line, 10));
        EXPECT_EQ(line[10], '#');  // nothing written past the size given
      } else {
        results.push_back(std::string(1, static_cast<char>(getch())));
      }
    }
    EXPECT_EQ(results, c.results);
    EXPECT_TRUE(backend.keys.empty());
    EXPECT_EQ(machine.line_input_length, 0);
  }
}

// The rest of a line was shown when it was typed; reading it later shows nothing more.
TEST_F(PlatformConsole, TheRestOfALineIsNotEchoedAgain) {
  backend.PushKeys("3 more\r");
  float value = 0;
  ASSERT_EQ(cscanf("%f", &value), 1);
  char line[16];
  EXPECT_STREQ(cgets(line, sizeof line), " more");
  EXPECT_EQ(Row(0), "3 more");
  EXPECT_EQ(Row(1), "");
  ExpectCursor(0, 1);
}

TEST_F(PlatformConsole, AReadWithAnEmptyScriptFailsInsteadOfHanging) {
  EXPECT_THROW(getch(), ScriptExhausted);
  EXPECT_THROW(getche(), ScriptExhausted);
  backend.PushKeys("half a line");
  char buffer[80];
  // The keys of the unfinished line are used up by the failed read, so the getch below finds
  // nothing either.
  EXPECT_THROW(cgets(buffer, sizeof buffer), ScriptExhausted);
  try {
    getch();
    FAIL();
  } catch (const ScriptExhausted& e) {
    EXPECT_NE(std::string(e.what()).find("no more keys"), std::string::npos);
  }
}

// DEL (127, what Ctrl+Backspace sends) is a control key: it neither enters the line nor
// erases; the characters of the code page above it do enter.
TEST_F(PlatformConsole, LineInputIgnoresDeleteAndTakesTheUpperCodePage) {
  struct Case {
    const char* name;
    std::string keys, line;
  };
  // The last case holds bytes from 0x80 up, which are negative where char is signed; comparing
  // them as signed values with the space would drop them as control keys.
  const Case cases[] = {
      {"DEL inside a line",
       "ab\x7f"
       "c\r",
       "abc"},
      {"DEL on an empty line",
       "\x7f\x7f"
       "x\r",
       "x"},
      {"code page 437 letters", "\x82\x80\xff\r", "\x82\x80\xff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    x_text_mode();
    backend.PushKeys(c.keys);
    char buffer[16];
    cgets(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), c.line);
    EXPECT_EQ(Row(0), c.line);
  }
}

}  // namespace
