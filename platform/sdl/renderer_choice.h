// Which SDL renderer the window gets. Without a GPU, Mesa's GL renderer is llvmpipe, whose
// start-up alone (LLVM) takes about 110 ms and 70 MB; SDL's software renderer scales one
// small picture for far less and presents through the X server's shared memory.
#pragma once

enum class RendererKind {
  UsersChoice,  // SDL_RENDER_DRIVER names one: SDL picks it
  Accelerated,
  Software,
};

// True when the host has a GPU that Mesa can draw with: a render node under dri_dir that
// this user may open, and GL not forced onto the CPU by LIBGL_ALWAYS_SOFTWARE. Looking
// costs a directory read, not a GL context.
bool HostHasGpu(const char* dri_dir = "/dev/dri");

RendererKind ChooseRenderer(const char* users_driver, bool has_gpu);
