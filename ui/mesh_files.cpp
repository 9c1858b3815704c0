/*
 * Imports and exports mesh files by running the k10 tool as a child process, with a K10 file in a
 * private temporary folder as the go-between. For an import, k10 writes that file and the normal
 * loader reads it; for an export, the object is saved there and k10 converts it to the target.
 * What the tool printed is shown in both cases, and a run counts as good only if it started, ended
 * on no signal and returned status 0. The import limits are shared state, set from the environment
 * by ReadImportLimits before imports use them.
 */
#include "ui/mesh_files.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dos/conio.h"
#include "platform/dos/speaker.h"
#include "platform/host/child_process.h"
#include "platform/host/hostnames.h"
#include "platform/host/savefile.h"
#include "ui/current_file.h"
#include "ui/filemenu.h"
#include "ui/k10file.h"
#include "ui/objectload.h"
#include "ui/recovery.h"

namespace {

// Entries here and in the export list must be lower case, because Extension lowers the name before
// it is compared.
constexpr const char* kImportExtensions[] = {
    "obj", "ply",  "stl", "off", "gltf", "glb", "dae", "3ds",     "fbx", "blend", "x3d", "lwo",
    "lws", "ms3d", "ac",  "ase", "x",    "md2", "md3", "md5mesh", "smd", "b3d",   "q3o", "q3s",
    "nff", "raw",  "ter", "hmp", "mdl",  "xgl", "zgl", "dxf",     "ifc", "amf",   "3mf"};
constexpr const char* kExportExtensions[] = {"obj", "ply", "stl", "gltf", "glb", "dae"};
constexpr size_t kLinesShown = 3;
constexpr unsigned kDefaultCpuSeconds = 60, kMaxCpuSeconds = 3600;
constexpr uint64_t kDefaultMemoryMb = 2048, kMinMemoryMb = 64, kMaxMemoryMb = 65536;
constexpr uint64_t kMb = uint64_t{1} << 20;

// These defaults hold until ReadImportLimits replaces them.
ChildLimits import_limits = ChildLimits{kDefaultCpuSeconds, kDefaultMemoryMb* kMb};
constexpr size_t kLineWidth = 79;

// "ship.v2.OBJ" gives "obj". A dot in a folder name does not count: "old.obj/ship" gives "",
// because a slash follows the last dot.
std::string Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return "";
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

template <size_t N>
bool HasExtensionOf(const std::string& name, const char* const (&extensions)[N]) {
  const std::string extension = Extension(name);
  return std::any_of(std::begin(extensions), std::end(extensions),
                     [&](const char* e) { return extension == e; });
}

// A private folder for the files passed to and from k10, removed with what it holds.
class PrivateFolder {
 public:
  PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is unset or relative is passed over for /tmp. mkdtemp replaces the six X
    // characters in place, so it needs the writable buffer, and path_ stays empty when it fails.
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/kob-k10-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~PrivateFolder() {
    if (path_.empty()) return;
    // rmdir removes only an empty folder, so the file has to go first. When no file was ever
    // written, unlink fails without harm.
    unlink(File().c_str());
    rmdir(path_.c_str());
  }
  // Copies are barred because each copy's destructor would remove the same folder, perhaps while
  // the other still uses it.
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  bool Made() const { return !path_.empty(); }
  std::string File() const { return path_ + "/object.k10"; }

 private:
  std::string path_;
};

// A setting of decimal digits, brought into [low, high]; fallback when it is no number.
uint64_t SettingIn(const char* text, uint64_t low, uint64_t high, uint64_t fallback) {
  if (!text || !*text) return fallback;
  uint64_t value = 0;
  for (const char* p = text; *p; p++) {
    if (*p < '0' || *p > '9') return fallback;
    // Capping at high + 1 on each digit keeps a long number from overflowing. With high 3600,
    // "99999" goes 9, 99, 999, 3601, 3601 and is then clamped to 3600. The loop still runs to the
    // end, so a later character that is no digit gives the fallback.
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(*p - '0'), high + 1);
  }
  return std::clamp(value, low, high);
}

ChildResult RunK10(const std::vector<std::string>& arguments, const ChildLimits& limits) {
  const std::string k10 = CompanionProgram("k10");
  if (k10.empty()) return {};
  std::vector<std::string> argv = {k10};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunChild(argv, limits, [] { delay(20); });
}

// The default of 60 reads "one minute"; 1 gives "1 second" and 90 gives "90 seconds".
std::string CpuLimitText(unsigned seconds) {
  if (seconds == kDefaultCpuSeconds) return "one minute";
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

std::string MemoryLimitText(uint64_t bytes) {
  // Whole multiples of 2^30 bytes are shown in GiB: the default of 2048 MiB reads "2 GiB", while
  // 1536 MiB stays "1536 MiB".
  if (bytes % (uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  return std::to_string(bytes / kMb) + " MiB";
}

constexpr const char* kK10Mark = "k10: ";  // how k10 begins the sentence it ends on

void ShowLine(std::string line) {
  line = ShownFileName(line);
  // The cut comes after ShownFileName, so the width applies to the text that is really printed.
  if (line.size() > kLineWidth) line.resize(kLineWidth);
  cprintf("%s\n", line.c_str());
}

// What k10 said, its first lines as the text screen can show them, and after them the
// sentence it stopped on, if any, which is returned (without k10's mark).
std::string ShowWhatItSaid(const std::string& output) {
  std::vector<std::string> lines;
  std::string failure;
  for (size_t start = 0; start < output.size();) {
    size_t end = output.find('\n', start);
    // The last line may lack its line break; it then runs to the end of the output, and start
    // moves past the end to finish the loop.
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    // Marked lines do not use up the lines shown, and a later marked line replaces an earlier one.
    // The sentence is therefore found even after long output.
    if (line.compare(0, std::strlen(kK10Mark), kK10Mark) == 0) failure = line.substr(std::strlen(kK10Mark));
    else if (!line.empty() && lines.size() < kLinesShown) lines.push_back(line);
  }
  for (const std::string& line : lines) ShowLine(line);
  if (!failure.empty()) ShowLine(kK10Mark + failure);
  return failure;
}

// Why k10 gave nothing, when it did not say so itself: shown, and returned ("" when k10 said
// why).
std::string ReportFailedRun(const ChildResult& run, const char* what, const ChildLimits& limits) {
  std::string why;
  // The order of the tests matters: signals are examined before the output, so a killed tool is
  // reported even if it had printed something.
  if (!run.ran) {
    why = std::string("The k10 tool, which ") + what + ", was not found beside kob or on PATH.";
  } else if (run.signal == SIGXCPU || run.signal == SIGKILL) {
    why = "The k10 tool was stopped: it ran past its limit of " + CpuLimitText(limits.cpu_seconds) +
          " of CPU time.";
  } else if (run.signal != 0) {
    why = "The k10 tool ended on signal " + std::to_string(run.signal) + " (past its memory limit of " +
          MemoryLimitText(limits.memory_bytes) + "?).";
  } else if (run.output.empty()) {
    // When there was output and no signal, the reason stays empty, since ShowWhatItSaid has
    // already shown what the tool had to say.
    why = "The k10 tool ended with status " + std::to_string(run.exit_status) + ".";
  }
  if (!why.empty()) cprintf("%s\n", why.c_str());
  return why;
}

// errno is left 0 for a file that is there but not a regular one.
bool RegularFile(const std::string& path) {
  struct stat st;
  errno = 0;
  // stat follows links, so a link to a regular file passes.
  if (stat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode);
}

}  // namespace

ChildLimits ImportLimitsFrom(const char* cpu_seconds, const char* memory_mb) {
  ChildLimits limits;
  limits.cpu_seconds = static_cast<unsigned>(SettingIn(cpu_seconds, 1, kMaxCpuSeconds, kDefaultCpuSeconds));
  // The value is clamped in MiB before it is multiplied, so the result is at most 65536 * 2^20 =
  // 2^36 bytes.
  limits.memory_bytes = SettingIn(memory_mb, kMinMemoryMb, kMaxMemoryMb, kDefaultMemoryMb) * kMb;
  return limits;
}

void ReadImportLimits() {
  import_limits =
      ImportLimitsFrom(std::getenv("KOB_IMPORT_CPU_SECONDS"), std::getenv("KOB_IMPORT_MEMORY_MB"));
}

bool IsMeshImportName(const std::string& name) { return HasExtensionOf(name, kImportExtensions); }
bool IsMeshExportName(const std::string& name) { return HasExtensionOf(name, kExportExtensions); }

bool ImportMeshAndReport(const std::string& host_path, std::string* reason) {
  cprintf("\n\n");
  if (!RegularFile(host_path)) {  // a FIFO or a device would hold the child up for ever
    if (reason)
      *reason = errno == 0 ? "cannot open it: it is not a regular file."
                           : std::string("cannot open it: ") + std::strerror(errno) + ".";
    cprintf("Cannot open input file.\n");
    return false;
  }
  // The folder lives until the function returns, so k10's file is still there for LoadObjectFile
  // and is removed on every return path after this.
  PrivateFolder folder;
  if (!folder.Made()) {
    if (reason) *reason = "a temporary folder for the import could not be made.";
    cprintf("Cannot make a temporary folder for the import.\n");
    return false;
  }
  // k10 cages its reader under the same limits, and says so itself when the reader gives up.
  const ChildResult run = RunK10(
      {"import", host_path, "-o", folder.File(), "--time-limit", std::to_string(import_limits.cpu_seconds),
       "--memory-limit", std::to_string(import_limits.memory_bytes / kMb)},
      import_limits);
  // This comes before the test for failure, so that remarks from a successful import are shown
  // too.
  const std::string failure = ShowWhatItSaid(run.output);
  if (!run.ran || run.signal != 0 || run.exit_status != 0) {
    const std::string why = ReportFailedRun(run, "imports meshes", import_limits);
    // k10's own sentence takes precedence; the reason worked out from how the process ended only
    // fills in when there is none.
    if (reason) *reason = failure.empty() ? why : failure;
    return false;
  }
  const LoadedObject loaded = LoadObjectFile(folder.File());
  if (loaded.failure != LoadFailure::None) {
    ReportFailedLoad(loaded);
    return false;
  }
  // The order is that of LoadObject, but without NoteObjectStored, so the imported object is not
  // marked as stored.
  KeepRecoveryCopy();
  StartEditingObject(loaded.object);
  ForgetCurrentFile();  // not a K10 file: Ctrl+S asks for a name
  cprintf("\nObject loaded.\n");
  return true;
}

void ExportMeshAndReport(const std::string& host_path, const char* typed) {
  cprintf("\n\n");
  const std::vector<uint8_t> content = K10Bytes();
  PrivateFolder folder;
  // The conditions run from left to right, so nothing is saved when the object has no valid bytes
  // or the folder was not made; File() would then name a path in the root folder.
  if (content.empty() || !folder.Made() || SaveFile(folder.File(), content).outcome != SaveOutcome::Saved) {
    cprintf("The object could not be passed to the k10 tool.\n");
    return;
  }
  // The limits from the environment apply to imports only; an export runs under the default
  // ChildLimits.
  const ChildResult run = RunK10({"export", folder.File(), "-o", host_path}, ChildLimits{});
  ShowWhatItSaid(run.output);
  if (!run.ran || run.signal != 0 || run.exit_status != 0) {
    ReportFailedRun(run, "exports meshes", ChildLimits{});
    cprintf("The object was not exported.\n");
    return;
  }
  // Only the last part of the typed name is shown: "out/ship.obj" is reported as "ship.obj".
  const char* slash = std::strrchr(typed, '/');
  cprintf("\nObject exported to %s.\n", slash ? slash + 1 : typed);
}
