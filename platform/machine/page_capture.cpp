/*
 * Copies the page and colour table, so later drawing leaves the picture unchanged.
 */
#include "platform/machine/page_capture.h"

#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"

PalettedImage CaptureVisiblePage() {
  PalettedImage image;
  image.width = kPageWidth;
  image.height = kPageHeight;
  const uint8_t* page = PageMemory(VisiblePageOffs);
  // No page still gives a full-size picture, all index 0.
  if (page) image.pixels.assign(page, page + kPageSize);
  else image.pixels.assign(kPageSize, 0);
  image.rgb.resize(768);
  // The mask keeps six bits: 64 becomes 0.
  for (int i = 0; i < 768; i++) image.rgb[i] = ExpandLevel(machine.palette[i] & 63);
  return image;
}
