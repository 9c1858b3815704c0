/*
 * Turns a typed code page 437 name into the UTF-8 name on disk, and a disk name back into screen
 * text. An exact name wins without reading the folder; otherwise the folder is listed and each
 * entry is compared in its shown form. Since both directions share that form, a '?' shown for an
 * unshowable character matches when typed back.
 */
#include "platform/host/hostnames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "platform/host/cp437.h"
#include "platform/host/utf8.h"

namespace {

std::string Utf8FromCp437(std::string_view cp437) {
  std::string out;
  for (const char byte : cp437) AppendUtf8(out, UnicodeFromCp437(static_cast<uint8_t>(byte)));
  return out;
}

// Lower case for the letters that code page 437 holds in both cases: ASCII, the accented
// Latin letters and the Greek ones, whose capitals stand 0x20 below them in Unicode.
char32_t FoldCase(char32_t c) {
  // The gaps in both ranges are the multiplication sign (0xD7) and the unassigned 0x3A2, which
  // have no lower case. For example 0xC4 folds to 0xE4.
  const bool capital = (c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
                       (c >= 0x391 && c <= 0x3A9 && c != 0x3A2);
  return capital ? c + 0x20 : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (FoldCase(UnicodeFromCp437(static_cast<uint8_t>(a[i]))) !=
        FoldCase(UnicodeFromCp437(static_cast<uint8_t>(b[i]))))
      return false;
  return true;
}

// The names in folder that show as typed_base, ignoring case.
std::vector<std::string> MatchingNames(const std::string& folder, std::string_view typed_base) {
  std::vector<std::string> found;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return found;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (SameIgnoringCase(ShownFileName(name), typed_base)) found.emplace_back(name);
  }
  closedir(dir);
  return found;
}

}  // namespace

std::string ShownFileName(std::string_view host) {
  std::string shown;
  // NextUtf8 moves pos on, so the loop has no step of its own.
  for (size_t pos = 0; pos < host.size();) {
    const int byte = Cp437FromUnicode(NextUtf8(host, pos));
    shown += byte >= 0 ? static_cast<char>(byte) : '?';
  }
  return shown;
}

std::string HostFileName(const char* typed, bool* ambiguous) {
  if (ambiguous) *ambiguous = false;
  const std::string_view name = typed;
  const std::string host = Utf8FromCp437(name);
  struct stat st;
  // lstat rather than stat, so a link whose target is missing still counts as an exact match.
  if (lstat(host.c_str(), &st) == 0) return host;

  const size_t slash = name.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (base.empty()) return host;
  // Keeps its trailing slash so that a match can be appended directly: "docs/A.TXT" gives "docs/".
  const std::string folder = Utf8FromCp437(name.substr(0, name.size() - base.size()));
  const std::vector<std::string> found = MatchingNames(folder, base);
  if (found.size() == 1) return folder + found[0];
  if (found.size() > 1 && ambiguous) *ambiguous = true;
  // With no match or several, the typed spelling stands, so a new file gets the name as typed.
  return host;
}
