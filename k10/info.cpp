#include "k10/info.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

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
  if (object.left_out > 0) {
    s.failure = LoadFailure::OutsideDataModel;
    s.refusal = path + ": " + LeftOutSentence(object.left_out);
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

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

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
    std::printf("%s: %s\n", StatusName(s.failure), s.refusal.c_str());
    if (!s.loaded) return;
  }
  std::printf("%s: %d dot%s, %d polygon%s\n", s.path.c_str(), s.dots, s.dots == 1 ? "" : "s", s.polygons,
              s.polygons == 1 ? "" : "s");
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
    if (s.failure == LoadFailure::CannotOpen || s.failure == LoadFailure::CannotRead) status = 2;
    else if (s.failure == LoadFailure::OutsideDataModel && status == 0) status = 1;
    if (json) PrintJson(s, i + 1 == paths.size());
    else PrintText(s);
  }
  if (json) std::printf("]\n");
  return status;
}
