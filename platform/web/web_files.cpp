#include "platform/web/web_files.h"

#include <emscripten.h>

// clang-format off
EM_ASYNC_JS(void, kob_mount_files, (), {
  const dir = '/kob';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  await new Promise(resolve => FS.syncfs(true, err => {
    if (err) console.warn('KOB: the stored folder could not be read:', err);
    resolve();
  }));
  const marker = dir + '/.kob-samples';
  if (!FS.analyzePath(marker).exists) {
    for (const name of FS.readdir('/samples')) {
      if (name === '.' || name === '..') continue;
      if (!FS.analyzePath(dir + '/' + name).exists)
        FS.writeFile(dir + '/' + name, FS.readFile('/samples/' + name));
    }
    FS.writeFile(marker, new Uint8Array(0));
  }
  FS.chdir(dir);
  // Note every change to the folder, so that only a wait after one stores it.
  for (const name of ["write", "rename", "unlink", "truncate", "ftruncate"]) {
    const call = FS[name];
    FS[name] = function() {
      Module.kobFilesChanged = true;
      return call.apply(this, arguments);
    };
  }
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
EM_ASYNC_JS(void, kob_persist_files, (), {
  await new Promise(resolve => FS.syncfs(false, err => {
    if (err) console.warn('KOB: the folder could not be stored:', err);
    resolve();
  }));
  if (Module.kobShowFiles) Module.kobShowFiles();
});
// clang-format on

void MountFiles() {
  kob_mount_files();
  kob_persist_files();
}

void PersistFiles() { kob_persist_files(); }

void PersistFilesIfChanged() {
  if (kob_files_changed()) kob_persist_files();
}
