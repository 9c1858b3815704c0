/*
 * Keeps the host path of the file being edited in one string local to this code and derives the
 * window title from it. The path is made absolute when it is set, and an empty string means no
 * current file.
 */
#include "ui/current_file.h"

#include <unistd.h>

#include <climits>
#include <string_view>

#include "platform/host/utf8.h"
#include "ui/recovery.h"

namespace {

std::string current_file;

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char folder[PATH_MAX];
  if (!getcwd(folder, sizeof folder)) return path;  // the folder is gone: keep what was given
  std::string absolute = folder;
  // Only the root folder ends in a slash; elsewhere "/home/a" and "ship.k10" need one between
  // them.
  if (absolute.back() != '/') absolute += '/';
  return absolute + path;
}

// The name as a window title may show it: valid UTF-8 without control characters.
std::string TitleText(std::string_view name) {
  std::string text;
  for (size_t pos = 0; pos < name.size();) {
    const char32_t c = NextUtf8(name, pos);
    AppendUtf8(text, c == kNotUtf8 || c < 0x20 || (c >= 0x7F && c < 0xA0) ? U'?' : c);
  }
  return text;
}

}  // namespace

const std::string& CurrentFile() { return current_file; }

void SetCurrentFile(const std::string& host_path) { current_file = AbsolutePath(host_path); }

void ForgetCurrentFile() { current_file.clear(); }

std::string WindowTitle() {
  if (current_file.empty()) return "KOB";
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  const std::string_view name = std::string_view(current_file).substr(current_file.rfind('/') + 1);
  return "KOB - " + TitleText(name) + (ObjectChangedSinceStored() ? " *" : "");
}
