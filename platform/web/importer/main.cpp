// The page's importer: a small program, run in a worker, that takes a mesh the page's reader
// (assimpjs) read, hands it over as arrays, and fits and writes it with k10 import's own
// steps (k10/import.cpp), printing what k10 prints. The object file lands in this program's
// own folder, for the page to take.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>

#include "k10/error.h"
#include "k10/import.h"
#include "k10/mesh_arrays.h"

namespace {

// The folder the object is written in, under the name the page asks for.
constexpr char kFolder[] = "/import";

MeshReading reading;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void kob_import_begin() { reading = MeshReading{}; }

// One mesh of the scene, as MeshArrays; colours may be null. has_colour: the mesh's material
// gives r, g, b.
extern "C" EMSCRIPTEN_KEEPALIVE void kob_import_mesh(const float* points, uint32_t count,
                                                     const uint32_t* face_sizes, uint32_t face_count,
                                                     const uint32_t* indices, const float* colours,
                                                     int has_colour, double r, double g, double b,
                                                     int linear) {
  AddMeshArrays(reading, {points, count, face_sizes, face_count, indices, colours,
                          MaterialColour{has_colour != 0, r, g, b}, linear != 0});
}

// Fits the meshes handed over and writes them as out in the folder, as k10 import does with
// in: what it does on standard output, a failure's sentence on standard error. Gives k10's
// exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int kob_import_run(const char* in, const char* out) {
  mkdir(kFolder, 0755);
  if (chdir(kFolder) != 0) return 1;
  unlink(out);
  int status = 0;
  try {
    ImportMesh(std::move(reading.read), in, out, ImportOptions{});
  } catch (const K10Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    status = error.status;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: cannot import it: it needs more memory than the page has.\n", in);
    status = 1;
  }
  std::fflush(stdout);
  reading = MeshReading{};
  return status;
}

int main() { return 0; }
