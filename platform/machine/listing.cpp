#include "platform/machine/listing.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/conio.h"
#include "platform/host/hostnames.h"
#include "platform/host/savefile.h"
#include "platform/machine/machine.h"

namespace {

constexpr int kColumnWidth = 16;              // five names across the 80 columns
constexpr int kMaxShownName = kTextCols - 1;  // a longer name could not be typed anyway
constexpr int kLinesPerPage = kTextRows - 1;  // the last row holds the prompt

struct ObjectFile {
  std::string name;   // as the host holds it
  std::string shown;  // as the text screen shows it
  uint64_t size;
};

bool HasObjectExtension(const std::string& name) {
  return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".k10") == 0;
}

bool ReadObjectFiles(std::vector<ObjectFile>& files) {
  DIR* dir = opendir(".");
  if (!dir) return false;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (!entry) break;
    const std::string name = entry->d_name;
    // Hidden names stay hidden, as *.k10 hides them; a save's temporary file never shows.
    if (name[0] == '.' || IsSaveTemporaryName(name) || !HasObjectExtension(name)) continue;
    struct stat st;
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back({name, ShownFileName(name), static_cast<uint64_t>(st.st_size)});
  }
  const bool read_all = errno == 0;
  closedir(dir);
  if (!read_all) return false;
  std::sort(files.begin(), files.end(), [](const ObjectFile& a, const ObjectFile& b) {
    const int c = strcasecmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return true;
}

std::string WithThousands(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); i++) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Counts the lines on the screen and pauses, as "/p" does, before they scroll out of view.
struct Pager {
  int lines;

  void EndLine() {
    cprintf("\n");
    if (++lines < kLinesPerPage) return;
    cprintf("Press any key to continue . . .");
    getch();
    cprintf("\n");
    lines = 1;  // the prompt's line is still on view
  }
};

}  // namespace

int ListObjectFiles() {
  std::vector<ObjectFile> files;
  if (!ReadObjectFiles(files)) return 1;

  // Start counting from where the cursor stands, so nothing printed before scrolls away unread.
  Pager pager{std::clamp(machine.cursor_y, 0, kLinesPerPage - 1)};
  char cwd[PATH_MAX];
  cprintf(" Directory of %s", ShownFileName(getcwd(cwd, sizeof cwd) ? cwd : ".").c_str());
  pager.EndLine();
  pager.EndLine();
  if (files.empty()) {
    cprintf("File not found");
    pager.EndLine();
    return 0;
  }

  int column = 0;
  uint64_t total = 0;
  for (const ObjectFile& f : files) {
    const std::string shown = f.shown.substr(0, kMaxShownName);
    const int cells = static_cast<int>(shown.size()) / kColumnWidth + 1;
    if (column > 0 && (column + cells) * kColumnWidth > kTextCols) {
      pager.EndLine();
      column = 0;
    }
    const int width = std::min(cells * kColumnWidth, kTextCols - column * kColumnWidth);
    // A name reaching the last column ends the line itself, so no padding goes after it.
    if (column + cells >= kTextCols / kColumnWidth || width <= static_cast<int>(shown.size()))
      cprintf("%s", shown.c_str());
    else cprintf("%-*s", width, shown.c_str());
    column += cells;
    total += f.size;
    if (column * kColumnWidth >= kTextCols) {
      pager.EndLine();
      column = 0;
    }
  }
  if (column > 0) pager.EndLine();
  cprintf("%9zu file(s) %14s bytes", files.size(), WithThousands(total).c_str());
  pager.EndLine();
  struct statvfs fs;
  if (statvfs(".", &fs) == 0) {
    cprintf("%24s bytes free", WithThousands(static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize).c_str());
    pager.EndLine();
  }
  return 0;
}
