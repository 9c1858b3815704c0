// One run of k10's door to other formats on arbitrary bytes, in dir (a private folder):
// the import of a foreign mesh, and the .k10 side of info, render and export. Each either
// succeeds or refuses with one sentence; what import writes is an object the editor takes
// whole; every command gives the file info's status. The import's reader runs in its cage. Shared by the fuzz
// targets and the regression tests. Returns what went wrong, or "".
#pragma once
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "k10/error.h"
#include "k10/export.h"
#include "k10/frames.h"
#include "k10/import.h"
#include "k10/info.h"
#include "k10/mesh_read.h"
#include "k10/object_file.h"
#include "k10/reader_cage.h"
#include "k10/render.h"
#include "ui/objectload.h"

namespace k10door {

inline bool WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

inline std::string OneSentence(const K10Error& e) {
  const std::string what = e.what();
  if (what.empty() || what.find('\n') != std::string::npos) return "not one sentence: " + what;
  if (e.status < 1 || e.status > 2) return "status " + std::to_string(e.status) + ": " + what;
  return "";
}

// The reader in its cage, as k10 runs it, but sooner stopped so that the fuzzer goes on: a
// reader that spins or crashes is Assimp's, and the cage's sentence is the right answer.
// The sanitizers have mapped far more than any address-space limit; they limit allocations.
constexpr ReaderLimits kFuzzLimits{2, 0};

// The first byte picks the format (by the name's extension) and the size to import at.
inline std::string Import(const uint8_t* data, size_t size, const std::string& dir) {
  static const char* const kExtensions[] = {".obj", ".ply", ".stl", ".gltf", ".glb", ".dae",
                                            ".off", ".3ds", ".fbx", ".x",    ".ase", ".md2"};
  static const int kSizes[] = {300, 1, 2, 1000};
  if (size < 1) return "";
  const std::string in = dir + "/mesh" + kExtensions[data[0] % 12];
  const std::string out = dir + "/out.k10";
  ImportOptions options;
  options.size = kSizes[(data[0] / 12) % 4];
  std::remove(out.c_str());
  if (!WriteBytes(in, data + 1, size - 1)) return "cannot write the input";
  try {
    ImportMesh(ReadMeshCaged(in, kFuzzLimits), in, out, options);
  } catch (const K10Error& e) {
    std::remove(in.c_str());
    return OneSentence(e);
  }
  std::remove(in.c_str());
  const LoadedObject loaded = LoadObjectFile(out);
  if (loaded.failure != LoadFailure::None) return "the object written is refused: " + loaded.sentence;
  if (loaded.object.left_out > 0 || ColoursOutside(loaded.object) > 0)
    return "the object written is outside the model";
  return "";
}

// The first byte picks the export's format and the view; the rest is the object file.
inline std::string ObjectFile(const uint8_t* data, size_t size, const std::string& dir) {
  static const char* const kExtensions[] = {".obj", ".ply", ".stl", ".gltf", ".glb", ".dae"};
  static const char* const kViews[] = {"polygons", "wireframe", "dots"};
  if (size < 1) return "";
  const std::string in = dir + "/object.k10";
  if (!WriteBytes(in, data + 1, size - 1)) return "cannot write the input";
  const int info = RunInfo({in}, false);
  auto status_of = [&](const auto& run) -> std::pair<int, std::string> {
    try {
      return {run(), ""};
    } catch (const K10Error& e) {
      return {e.status, OneSentence(e)};
    }
  };
  ViewOptions view;
  view.view = kViews[(data[0] / 6) % 3];
  view.size = (data[0] & 0x80) ? 64 : 0;
  const auto [rendered, render_why] = status_of([&] { return RunRender(in, dir + "/picture.png", view); });
  const auto [exported, export_why] =
      status_of([&] { return RunExport(in, dir + "/mesh" + kExtensions[data[0] % 6]); });
  if (!render_why.empty()) return "render: " + render_why;
  // export also refuses an object of no polygon it can write; that is its own refusal.
  if (!export_why.empty()) return "export: " + export_why;
  if (rendered != info) return "render gives " + std::to_string(rendered) + ", info " + std::to_string(info);
  if (exported != info && !(exported == 1 && info == 0))
    return "export gives " + std::to_string(exported) + ", info " + std::to_string(info);
  return "";
}

}  // namespace k10door
