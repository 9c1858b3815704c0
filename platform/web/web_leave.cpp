// Leaving the page (closing its tab, opening a link in it) ends the editor without the
// editor's own way out: the page's script calls this first, so that a changed object is
// kept as a recovery copy, as it is when the desktop's window is closed.
#include <emscripten.h>

#include "platform/host/run_id.h"
#include "ui/recovery.h"

extern "C" EMSCRIPTEN_KEEPALIVE void kob_keep_changed_object() { KeepRecoveryCopy(); }

// The page's run id, which names what it leaves in localStorage as it goes.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kob_run_id() { return OwnRunId().c_str(); }
