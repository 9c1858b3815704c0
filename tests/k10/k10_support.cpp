/*
 * Runs a program in a child process and hands back its status and output, and turns files into
 * values that tests can compare. The child writes its standard output and error to scratch files,
 * which are read once it has ended. Objects pass through the editor's global arrays: LoadK10 fills
 * them and CanonicalFromArrays reads them, so load first and take the canonical form before the
 * next load.
 */
#include "tests/k10/k10_support.h"

#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "geometry/fixedl.h"
#include "state/state.h"
#include "tests/scratch_dir.h"
#include "ui/k10file.h"

namespace {

std::string Slurp(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Output goes to files rather than pipes, so a child that writes a lot cannot block on a full pipe
// while the parent waits for it.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& working_dir, long file_size_limit) {
  ScratchDir capture("k10-run");
  const std::string out_path = capture.path() + "/out", err_path = capture.path() + "/err";
  RunResult result;
  const pid_t pid = fork();
  // Status stays -1, which no exit status or signal produces.
  if (pid < 0) return result;
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit, unlike exit, does not flush stdio buffers copied from the parent, which would write
    // their text twice. 126 means the set-up failed, 127 that the program could not be started.
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    // This comes before execv, so a relative program path would be looked up from working_dir.
    if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(126);
    // Zero is a real limit; only a negative value means none. The ignored signal and the limit
    // both carry over execv, and the limit also covers the captured output, since that goes to
    // regular files.
    if (file_size_limit >= 0) {
      // A write past the limit then fails with EFBIG, as one on a full disk fails.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // argv[0] is the program's own path. The pointers borrow from program and args, which outlive
    // the call, and execv needs the null at the end.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Without further options waitpid reports only a child that has ended, so one that did not exit
  // was killed: signal 11 gives 139.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = Slurp(out_path);
  result.err = Slurp(err_path);
  return result;
}

std::string SampleObject(const std::string& name) { return std::string(KOB_SOURCE_DIR) + "/objects/" + name; }

// libpng reports errors by jumping back to the setjmp below, which frees its structures and closes
// the file. After a false return the image may be partly filled.
bool ReadPalettedPng(const std::string& path, PalettedImage* image) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) longjmp(png_jmpbuf(png), 1);
  png_set_packing(png);  // one index a byte, whatever the bit depth
  // Must follow png_set_packing, so that the row size libpng uses matches the unpacked rows read
  // below.
  png_read_update_info(png, info);
  image->width = static_cast<int>(png_get_image_width(png, info));
  image->height = static_cast<int>(png_get_image_height(png, info));
  png_colorp palette = nullptr;
  int colours = 0;
  png_get_PLTE(png, info, &palette, &colours);
  image->rgb.clear();
  for (int i = 0; i < colours; i++)
    image->rgb.insert(image->rgb.end(), {palette[i].red, palette[i].green, palette[i].blue});
  // -1 means no entry is fully transparent. If several are, the last one is kept.
  image->transparent = -1;
  png_bytep alpha = nullptr;
  int alphas = 0;
  if (png_get_tRNS(png, info, &alpha, &alphas, nullptr))
    for (int i = 0; i < alphas; i++)
      if (alpha[i] == 0) image->transparent = i;
  image->pixels.assign(static_cast<size_t>(image->width) * image->height, 0);
  for (int y = 0; y < image->height; y++)
    png_read_row(png, image->pixels.data() + static_cast<size_t>(y) * image->width, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

// Rotating keeps the direction of each polygon: corners C A B become A B C, but C B A becomes A C
// B, so a polygon turned over still compares as different.
CanonicalObject CanonicalFromArrays() {
  CanonicalObject c;
  auto point = [](int dot) {
    return std::array<int, 3>{IntPart(DotObject[dot].ox), IntPart(DotObject[dot].oy),
                              IntPart(DotObject[dot].oz)};
  };
  for (int i = 0; i < NumOfDots; i++) c.dots.push_back(point(i));
  std::sort(c.dots.begin(), c.dots.end());
  for (int i = 0; i < NumOfPolygons; i++) {
    std::vector<std::array<int, 3>> corners;
    for (int v = 0; v < Polygon[i].NumOfVertices; v++) corners.push_back(point(Polygon[i].vertex[v]));
    // The same cycle whatever corner it starts at: start at the smallest.
    std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
    c.polygons.push_back({Polygon[i].color, corners});
  }
  std::sort(c.polygons.begin(), c.polygons.end());
  return c;
}

bool LoadK10(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  // ReadK10 gives null when it accepts the file, otherwise the reason for refusing it.
  const char* refusal = ReadK10(file);
  std::fclose(file);
  return refusal == nullptr;
}

// Low byte first: 300 is written as 2C 01 and -5 as FB FF. Bits above the lower 16 are dropped.
void WriteValues(const std::string& path, const std::vector<int>& values) {
  std::string bytes;
  for (int v : values) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>((v >> 8) & 0xFF);
  }
  WriteText(path, bytes);
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// True for a folder as well as for a file.
bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}
