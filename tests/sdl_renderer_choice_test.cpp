// Which renderer the window gets: the GPU probe on real directories standing in for
// /dev/dri, and the user's SDL_RENDER_DRIVER over both.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl/renderer_choice.h"
#include "scratch_dir.h"

namespace {

TEST(SdlRendererChoice, GpuIsARenderNodeNotForcedOntoTheCpu) {
  struct Case {
    const char* name;
    std::vector<const char*> nodes;
    const char* libgl_always_software;  // null: unset
    bool gpu;
  };
  const Case cases[] = {
      {"no nodes at all", {}, nullptr, false},
      {"a display card without a render node", {"card0"}, nullptr, false},
      {"a render node", {"card0", "renderD128"}, nullptr, true},
      {"a second render node only", {"by-path", "renderD129"}, nullptr, true},
      {"GL forced onto the CPU", {"renderD128"}, "1", false},
      {"the force switched off", {"renderD128"}, "0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dri("sdl-dri");
    ASSERT_FALSE(dri.path().empty());
    for (const char* node : c.nodes) {
      const int fd = open((dri.path() + "/" + node).c_str(), O_CREAT | O_RDWR, 0666);
      ASSERT_GE(fd, 0);
      close(fd);
    }
    if (c.libgl_always_software) setenv("LIBGL_ALWAYS_SOFTWARE", c.libgl_always_software, 1);
    else unsetenv("LIBGL_ALWAYS_SOFTWARE");
    EXPECT_EQ(HostHasGpu(dri.path().c_str()), c.gpu);
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
  }
  EXPECT_FALSE(HostHasGpu("/nonexistent/dri")) << "a host without /dev/dri";
}

TEST(SdlRendererChoice, UsersDriverWinsThenTheGpuDecides) {
  EXPECT_EQ(ChooseRenderer("opengl", false), RendererKind::UsersChoice);
  EXPECT_EQ(ChooseRenderer("direct3d", true), RendererKind::UsersChoice);
  // SDL's own software renderer, named in any case, is kob's software choice: the same
  // renderer, with the window surface SDL would otherwise back by GL left plain.
  EXPECT_EQ(ChooseRenderer("software", true), RendererKind::Software);
  EXPECT_EQ(ChooseRenderer("Software", true), RendererKind::Software);
  EXPECT_EQ(ChooseRenderer(nullptr, true), RendererKind::Accelerated);
  EXPECT_EQ(ChooseRenderer("", true), RendererKind::Accelerated) << "an empty setting names nothing";
  EXPECT_EQ(ChooseRenderer(nullptr, false), RendererKind::Software);
}

}  // namespace
