#include "platform/web/web_link.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "ui/k10file.h"

// The page's script decodes the fragment (Module.kobReadLink in web/shell.html).
// clang-format off
EM_ASYNC_JS(int, kob_take_linked_object, (const char* path), {
  const bytes = await Module.kobReadLink(location.hash);
  if (bytes === null) return 0;
  FS.mkdirTree('/link');
  FS.writeFile(UTF8ToString(path), bytes);
  return 1;
});
// clang-format on

bool TakeLinkedObject() { return kob_take_linked_object(kLinkedObjectPath) != 0; }

namespace {
std::vector<uint8_t> object_file;
}  // namespace

// For the page's "Copy a link to this object": the object in memory as its file holds it,
// its size first (0 when the object cannot be written), then where the bytes are.
extern "C" EMSCRIPTEN_KEEPALIVE int kob_object_file_size() {
  object_file = K10Bytes();
  return static_cast<int>(object_file.size());
}
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* kob_object_file() { return object_file.data(); }
