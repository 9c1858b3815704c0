#include "k10/info.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "k10/object_file.h"
#include "k10/ramps.h"
#include "ui/objectload.h"

namespace {

struct Summary {
  std::string path;
  LoadFailure failure = LoadFailure::None;
  std::string refusal;
  bool loaded = false;  // outside the data model, yet loaded as the editor would
  int dots = 0, polygons = 0, short_polygons = 0;
  int min[3] = {0, 0, 0}, max[3] = {0, 0, 0};  // X, Y, Z as the info panel shows them
  std::map<int, int> colours;                  // ramp -> polygons
};

Summary Summarise(const std::string& path) {
  Summary s;
  s.path = path;
  const LoadedObject loaded = LoadObjectFile(path);
  s.failure = loaded.failure;
  if (s.failure != LoadFailure::None) {
    s.refusal = path + ": " + loaded.sentence;
    return s;
  }
  const K10Object& object = loaded.object;
  // The editor loads such a file without those polygons; the file itself breaks the rule.
  std::string breaks;
  if (object.left_out > 0) breaks = LeftOutSentence(object.left_out);
  if (const int outside = ColoursOutside(object); outside > 0)
    breaks += (breaks.empty() ? "" : " ") + ColoursOutsideSentence(outside);
  if (!breaks.empty()) {
    s.failure = LoadFailure::OutsideDataModel;
    s.refusal = path + ": " + breaks;
    s.loaded = true;
  }
  s.dots = static_cast<int>(object.dots.size());
  s.polygons = static_cast<int>(object.faces.size());
  for (size_t i = 0; i < object.dots.size(); i++) {
    const K10Object::Dot& d = object.dots[i];
    const int shown[3] = {-d.x, d.z, d.y};
    for (int a = 0; a < 3; a++) {
      s.min[a] = i == 0 ? shown[a] : std::min(s.min[a], shown[a]);
      s.max[a] = i == 0 ? shown[a] : std::max(s.max[a], shown[a]);
    }
  }
  for (const K10Object::Face& face : object.faces) {
    s.colours[face.color]++;
    if (face.count < 3) s.short_polygons++;
  }
  return s;
}

// The length of the well-formed UTF-8 sequence at text[i], or 0 when the byte there starts none.
size_t Utf8Length(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
  };
  const unsigned char c = byte(0);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;   // no overlong forms
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t k = 2; k < n; k++)
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  return n;
}

// Text with a control byte, or a byte that is not part of well-formed UTF-8 (a file name can
// hold any), written as \u00XX, the character of the same number, and a backslash (and in
// JSON a quote) after a backslash: safe on a terminal, and in JSON always valid.
std::string Escaped(const std::string& text, bool json) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = Utf8Length(text, i);
    if (n > 1) {
      out.append(text, i, n);
    } else if ((json && c == '"') || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (n == 0 || c < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
    i += std::max<size_t>(n, 1);
  }
  return out;
}

std::string JsonString(const std::string& text) { return "\"" + Escaped(text, true) + "\""; }

const char* StatusName(LoadFailure f) {
  switch (f) {
    case LoadFailure::None: return "valid";
    case LoadFailure::OutsideDataModel: return "outside the data model";
    case LoadFailure::CannotOpen:
    case LoadFailure::CannotRead: return "unreadable";
  }
  return "";
}

void PrintJson(const Summary& s, bool last) {
  std::printf("  {\"file\": %s, \"status\": %s", JsonString(s.path).c_str(),
              JsonString(StatusName(s.failure)).c_str());
  if (s.failure != LoadFailure::None) std::printf(", \"reason\": %s", JsonString(s.refusal).c_str());
  if (s.failure != LoadFailure::None && !s.loaded) {
    std::printf("}%s\n", last ? "" : ",");
    return;
  }
  std::printf(", \"dots\": %d, \"polygons\": %d, \"polygons_under_3_vertices\": %d", s.dots, s.polygons,
              s.short_polygons);
  std::printf(", \"bounds\": {\"min\": [%d, %d, %d], \"max\": [%d, %d, %d]}", s.min[0], s.min[1], s.min[2],
              s.max[0], s.max[1], s.max[2]);
  std::printf(", \"colours\": {");
  bool first = true;
  for (const auto& [ramp, count] : s.colours) {
    std::printf("%s\"%d\": %d", first ? "" : ", ", ramp, count);
    first = false;
  }
  std::printf("}}%s\n", last ? "" : ",");
}

void PrintText(const Summary& s) {
  if (s.failure != LoadFailure::None) {
    std::printf("%s: %s\n", StatusName(s.failure), Escaped(s.refusal, false).c_str());
    if (!s.loaded) return;
  }
  std::printf("%s: %d dot%s, %d polygon%s\n", Escaped(s.path, false).c_str(), s.dots, s.dots == 1 ? "" : "s",
              s.polygons, s.polygons == 1 ? "" : "s");
  std::printf("  X %d to %d, Y %d to %d, Z %d to %d\n", s.min[0], s.max[0], s.min[1], s.max[1], s.min[2],
              s.max[2]);
  std::printf("  colours:");
  if (s.colours.empty()) std::printf(" none");
  for (const auto& [ramp, count] : s.colours)
    std::printf(" %d (%d polygon%s)", ramp, count, count == 1 ? "" : "s");
  std::printf("\n  polygons with fewer than 3 vertices: %d\n", s.short_polygons);
}

}  // namespace

int RunInfo(const std::vector<std::string>& paths, bool json) {
  int status = 0;
  if (json) std::printf("[\n");
  for (size_t i = 0; i < paths.size(); i++) {
    const Summary s = Summarise(paths[i]);
    status = std::max(status, StatusOf(s.failure));
    if (json) PrintJson(s, i + 1 == paths.size());
    else PrintText(s);
  }
  if (json) std::printf("]\n");
  return status;
}
