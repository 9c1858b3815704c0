#include "platform/sdl/renderer_choice.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool GlForcedOntoCpu() {
  const char* v = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  return v && *v && std::strcmp(v, "0") != 0 && std::strcmp(v, "false") != 0;
}

}  // namespace

bool HostHasGpu(const char* dri_dir) {
  if (GlForcedOntoCpu()) return false;
  DIR* dir = opendir(dri_dir);
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    const std::string path = std::string(dri_dir) + "/" + entry->d_name;
    if (access(path.c_str(), R_OK | W_OK) == 0) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

RendererKind ChooseRenderer(const char* users_driver, bool has_gpu) {
  // Naming SDL's software renderer asks for what kob picks itself without a GPU; taken as
  // that, its window surface is not backed by GL either, which on llvmpipe costs far more.
  if (users_driver && strcasecmp(users_driver, "software") == 0) return RendererKind::Software;
  if (users_driver && *users_driver) return RendererKind::UsersChoice;
  return has_gpu ? RendererKind::Accelerated : RendererKind::Software;
}
