// k10 render and k10 turntable against the editor's own frames on the headless machine: the
// editor is driven through its menus by keys, the tool by its options.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/host/png.h"
#include "platform/machine/page_capture.h"
#include "tests/k10/k10_support.h"
#include "tests/scratch_dir.h"
#include "tests/test_support.h"

namespace {

// The tool gets full paths while the editor is typed a bare file name, so the directory Copy fills
// must be the one where the editor looks names up.
class K10RenderTest : public EditorTest {
 protected:
  // The editor's picture once it has taken keys and stood still for a few frames.
  PalettedImage EditorFrame(const std::string& keys) {
    backend.PushKeys(keys);
    // The limit of 200 frames makes an editor that stops reading keys fail the check below instead
    // of hanging the test.
    for (int i = 0; i < 200 && !AllKeysRead(); i++) Frames(1);
    EXPECT_TRUE(AllKeysRead());
    Frames(3);
    return CaptureVisiblePage();
  }

  // The args must name picture.png in dir as the output, because that path is read whatever they
  // say. Each call overwrites the last picture, so the decoded image is what a test keeps.
  PalettedImage K10Picture(const std::vector<std::string>& args) {
    const std::string png = dir.path() + "/picture.png";
    const RunResult r = RunK10(args);
    EXPECT_EQ(r.status, 0) << r.err;
    PalettedImage image;
    EXPECT_TRUE(ReadPalettedPng(png, &image));
    return image;
  }

  // copy_file throws if the target exists, so copy a sample once per test, outside any loop.
  std::string Copy(const std::string& sample) {
    std::filesystem::copy_file(SampleObject(sample), dir.path() + "/" + sample);
    return dir.path() + "/" + sample;
  }

  CurrentScratchDir dir{"k10-render"};
};

// Loading through the File menu, then the options: panel, dots, numbers, no highlighting,
// coarse movement, mouse.
std::string LoadKeys(const std::string& file) { return "fl" + file + "\r "; }
// Six answers follow the o. With all three arguments false the keys are "onnnnyy".
std::string OptionKeys(bool panel, bool dots, bool numbers) {
  return std::string("o") + (panel ? 'y' : 'n') + (dots ? 'y' : 'n') + (numbers ? 'y' : 'n') + "nyy";
}

TEST_F(K10RenderTest, EveryViewAndCameraIsTheEditorsFramePixelForPixel) {
  const std::string object = Copy("ship.k10");
  const struct {
    const char* name;
    char key;
  } views[] = {{"polygons", 'p'}, {"wireframe", 'w'}, {"dots", 'd'}};
  // The first letters f, b, l, r, a and u all differ, and camera[0] serves as the editor's key
  // after v.
  const char* const cameras[] = {"front", "back", "left", "right", "above", "under"};
  for (const auto& view : views) {
    for (const char* camera : cameras) {
      SCOPED_TRACE(std::string(view.name) + " from " + camera);
      // Called again for each case, beyond the call gtest makes, so that a case does not carry on
      // from the view and options of the one before.
      SetUp();
      // For the wireframe from the left, the keys after loading are "onnnnyy", "mw" and "vl".
      const PalettedImage editor = EditorFrame(LoadKeys("ship.k10") + OptionKeys(false, false, false) + "m" +
                                               view.key + "v" + camera[0]);
      const PalettedImage tool = K10Picture(
          {"render", object, "-o", dir.path() + "/picture.png", "--view", view.name, "--camera", camera});
      ASSERT_EQ(tool.width, 320);
      ASSERT_EQ(tool.height, 240);
      // Pixels are palette indexes, so equal pixels alone do not prove equal pictures; the colours
      // are compared as well.
      EXPECT_TRUE(tool.pixels == editor.pixels);
      EXPECT_TRUE(tool.rgb == editor.rgb);
    }
  }
}

// Options left out are tested too: the last case gives no view or camera, so the tool's defaults
// must match what the editor shows after loading. Two presses of < must equal a depth of 1224.
TEST_F(K10RenderTest, OptionsMatchTheEditorsSettings) {
  const std::string object = Copy("kob.k10");
  const std::string png = dir.path() + "/picture.png";
  struct Case {
    const char* name;
    std::string keys;
    std::vector<std::string> args;
  } cases[] = {
      {"panel, dots and numbers",
       OptionKeys(true, true, true) + "mw",
       {"--view", "wireframe", "--panel", "--dots", "--numbers"}},
      {"pushed away twice, seen from above",
       OptionKeys(false, false, false) + "<<va",
       {"--depth", "1224", "--camera", "above"}},
      {"default view with the panel", OptionKeys(true, false, false), {"--panel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::vector<std::string> args = {"render", object, "-o", png};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const PalettedImage editor = EditorFrame(LoadKeys("kob.k10") + c.keys);
    const PalettedImage tool = K10Picture(args);
    EXPECT_TRUE(tool.pixels == editor.pixels);
  }
}

// At scale 3, 320 by 240 becomes 960 by 720, and integer division finds the source: pixel (4, 5)
// of the large picture comes from (1, 1) of the small one.
TEST_F(K10RenderTest, ScaleRepeatsEachPixelAndSizeMakesATransparentSquare) {
  const std::string object = Copy("cube.k10");
  const PalettedImage one = K10Picture({"render", object, "-o", dir.path() + "/picture.png"});
  const PalettedImage three =
      K10Picture({"render", object, "-o", dir.path() + "/picture.png", "--scale", "3"});
  ASSERT_EQ(three.width, 960);
  ASSERT_EQ(three.height, 720);
  // One flag gathers the result, so a mismatch gives one failure and not one for each of 691200
  // pixels.
  bool same = true;
  for (int y = 0; y < 720; y++)
    for (int x = 0; x < 960; x++)
      same = same && three.pixels[y * 960 + x] == one.pixels[(y / 3) * 320 + x / 3];
  EXPECT_TRUE(same);

  const PalettedImage icon =
      K10Picture({"render", object, "-o", dir.path() + "/picture.png", "--size", "64"});
  ASSERT_EQ(icon.width, 64);
  ASSERT_EQ(icon.height, 64);
  // Index 0 is the fully transparent entry, so the checks for 0 and not 0 below tell background
  // from object.
  EXPECT_EQ(icon.transparent, 0);
  EXPECT_EQ(icon.pixels[0], 0);             // a margin of background around the object
  EXPECT_NE(icon.pixels[32 * 64 + 32], 0);  // the object fills the middle
}

// The frame a GIF shows at image i, each image drawn over the ones before.
std::vector<uint8_t> ComposedFrame(const GifFileType* gif, int upto) {
  // Pixels outside an image's rectangle keep what earlier images drew. Raster bytes are copied as
  // they are, without regard to a transparent index or disposal mode, so the result holds palette
  // indexes that compare directly with a still.
  std::vector<uint8_t> canvas(static_cast<size_t>(gif->SWidth) * gif->SHeight, 0);
  for (int i = 0; i <= upto; i++) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; y++)
      for (int x = 0; x < d.Width; x++)
        canvas[(d.Top + y) * gif->SWidth + d.Left + x] = image.RasterBits[y * d.Width + x];
  }
  return canvas;
}

TEST_F(K10RenderTest, TurntableIsTheEditorsSpinAndLoops) {
  const std::string object = Copy("house.k10");
  const std::string gif_path = dir.path() + "/spin.gif";
  const RunResult r = RunK10({"turntable", object, "-o", gif_path, "--frames", "12", "--axis", "x"});
  ASSERT_EQ(r.status, 0) << r.err;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(gif_path.c_str(), &error);
  ASSERT_NE(gif, nullptr);
  // Reads the whole file into SavedImages, which everything below relies on.
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  ASSERT_EQ(gif->ImageCount, 12);
  bool loops = false;
  // giflib keeps the extension blocks that come before an image with that image, so the loop
  // marker is looked for on the first one. Its name is 11 bytes; the loop count after it is not
  // checked.
  for (int e = 0; e < gif->SavedImages[0].ExtensionBlockCount; e++) {
    const ExtensionBlock& block = gif->SavedImages[0].ExtensionBlocks[e];
    if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
        std::string(reinterpret_cast<char*>(block.Bytes), 11) == "NETSCAPE2.0")
      loops = true;
  }
  EXPECT_TRUE(loops);
  GraphicsControlBlock control;
  ASSERT_EQ(DGifSavedExtensionToGCB(gif, 5, &control), GIF_OK);
  // GIF delays are in hundredths of a second, so 2 is 20 ms a frame.
  EXPECT_EQ(control.DelayTime, 2);

  // Frame i of the spin about x stands at 4 half-degrees a frame, the first one turned once.
  for (int i : {0, 5, 11}) {
    SCOPED_TRACE(i);
    const PalettedImage still = K10Picture({"render", object, "-o", dir.path() + "/picture.png", "--angles",
                                            std::to_string(4 * (i + 1)) + ",0,0"});
    EXPECT_TRUE(ComposedFrame(gif, i) == still.pixels);
  }
  // This frees the saved images, so it must come after the last ComposedFrame.
  DGifCloseFile(gif, &error);
}

}  // namespace
