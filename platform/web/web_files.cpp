#include "platform/web/web_files.h"

#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/dos/conio.h"
#include "platform/host/cp437.h"
#include "platform/host/hostnames.h"
#include "platform/host/utf8.h"
#include "platform/machine/machine.h"
#include "state/state.h"

// Every wait for the browser's store goes through the page's Module.kobSyncFolder (in
// web/shell.html), which gives up after Module.kobStorageTimeoutMs; what it could not do
// comes back as a sentence in sentence, empty when the folder was stored.
// clang-format off
EM_ASYNC_JS(void, kob_mount_files, (char* sentence, int size), {
  await Module.kobOwnFolder();
  const dir = '/kob';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  const said = await Module.kobSyncFolder(true);
  stringToUTF8(said, sentence, size);
  // Samples go in only when the stored folder was read, so that none is put over it.
  const marker = dir + '/.kob-samples';
  if (Module.kobFolderRead && !FS.analyzePath(marker).exists) {
    for (const name of FS.readdir('/samples')) {
      if (name === '.' || name === '..') continue;
      if (!FS.analyzePath(dir + '/' + name).exists)
        FS.writeFile(dir + '/' + name, FS.readFile('/samples/' + name));
    }
    FS.writeFile(marker, new Uint8Array(0));
  }
  if (Module.kobFolderRead) Module.kobTakeLeftCopies();
  FS.chdir(dir);
  // Note every change to the folder, so that only a wait after one stores it.
  for (const name of ["write", "rename", "unlink", "truncate", "ftruncate"]) {
    const call = FS[name];
    FS[name] = function() {
      Module.kobFilesChanged = true;
      return call.apply(this, arguments);
    };
  }
  await Module.kobFolderHere();
});
// clang-format on

// clang-format off
EM_JS(int, kob_files_changed, (), {
  const changed = Module.kobFilesChanged === true;
  Module.kobFilesChanged = false;
  return changed;
});
// clang-format on

// clang-format off
EM_ASYNC_JS(void, kob_persist_files, (char* sentence, int size), {
  const said = await Module.kobSyncFolder(false);
  stringToUTF8(said, sentence, size);
  if (Module.kobShowFiles) Module.kobShowFiles();
});
// clang-format on

namespace {

// A sentence about the store on the text screen, on a line of its own, where the program
// shows text now; the page shows it under the canvas too.
void Say(const char* sentence) {
  if (sentence[0] == '\0' || machine.mode != VideoMode::Text) return;
  cprintf("\r\n%s\r\n", sentence);
}

void Persist() {
  char sentence[256];
  kob_persist_files(sentence, sizeof sentence);
  Say(sentence);
}

}  // namespace

void MountFiles() {
  char sentence[256];
  kob_mount_files(sentence, sizeof sentence);
  Say(sentence);
  Persist();
}

void PersistFiles() { Persist(); }

void PersistFilesIfChanged() {
  if (kob_files_changed()) Persist();
}

// For the page's uploads. The largest .k10 file the data model allows: the dot count, the
// dots, the polygon count and the largest polygons.
extern "C" EMSCRIPTEN_KEEPALIVE int kob_largest_object_bytes() {
  return 2 + kMaxDots * 6 + 2 + kMaxPolygons * (2 + kMaxVertices * 2 + 2);
}

namespace {
char name_buffer[4096];
}  // namespace

// Where the page puts a name (UTF-8) for the call below.
extern "C" EMSCRIPTEN_KEEPALIVE char* kob_name_buffer() { return name_buffer; }
extern "C" EMSCRIPTEN_KEEPALIVE int kob_name_buffer_size() { return sizeof name_buffer; }

// The size bytes of the buffer as a name the listing shows as it is: each character the
// listing would show as '?' (a control character, one the code page lacks, a byte that is
// not UTF-8) becomes '?'. The result, UTF-8, replaces the buffer's content, NUL-ended.
extern "C" EMSCRIPTEN_KEEPALIVE void kob_clean_name(int size) {
  const std::string shown = ShownFileName(std::string_view(name_buffer, static_cast<size_t>(size)));
  std::string clean;
  for (const char byte : shown) AppendUtf8(clean, UnicodeFromCp437(static_cast<uint8_t>(byte)));
  if (clean.size() >= sizeof name_buffer) clean.resize(0);
  std::memcpy(name_buffer, clean.c_str(), clean.size() + 1);
}

// The name in the folder that a file named as the buffer holds (UTF-8, size bytes) goes
// over, as the editor's loads and saves find it: that name itself, or else the one file whose
// name differs from it only in case, as on DOS. The result replaces the buffer, NUL-ended.
// Returns 1 when two or more files match it but for case, and the name is left as it was.
extern "C" EMSCRIPTEN_KEEPALIVE int kob_folder_name(int size) {
  const std::string typed = ShownFileName(std::string_view(name_buffer, static_cast<size_t>(size)));
  bool ambiguous = false;
  const std::string host = HostFileName(typed.c_str(), &ambiguous);
  if (ambiguous) return 1;
  if (host.size() < sizeof name_buffer) std::memcpy(name_buffer, host.c_str(), host.size() + 1);
  return 0;
}

// The text screen's cells (character, attribute) as the machine holds them, row by row, so
// that the page's tests can read what it says.
extern "C" EMSCRIPTEN_KEEPALIVE const TextCell* kob_text_cells() { return &machine.text[0][0]; }
