// The page written straight into the window's own surface: one pass through the colour
// table, no texture, and only the changed boxes sent. At a whole-number scale each page
// pixel is a square block; at any other size each window pixel takes the page pixel SDL's
// software renderer's stretch gives it. Either way it is exactly the picture that renderer
// draws for a logical size of 320x240, so the window looks the same whichever way a frame
// was presented.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/sdl/changed_boxes.h"
#include "platform/sdl/scaled_page.h"

// The placement SDL's logical-size letterboxing gives the page in a w x h output, when
// that makes every page pixel a whole square of window pixels; false otherwise.
bool WholePagePlacement(int w, int h, PagePlacement* at);

// The window pixels of palette's 256 colours (a null palette: all black, as a missing page
// shows), worked out again only when the palette changes.
const uint32_t* ColourTable(const uint8_t* palette);

enum class SurfacePresent { kUnusable, kUnchanged, kSent };

// Shows page (null: black) in palette's colours on the window's surface, sending only the
// changed boxes (in *sent, when given); repaint clears the borders and sends every row. kUnusable, with
// nothing drawn, when the surface's pixels are not laid out as the renderer's textures or the stretch at the
// window's size cannot be measured: the renderer must draw that frame.
SurfacePresent PresentPageOnSurface(SDL_Window* window, const uint8_t* page, const uint8_t* palette,
                                    ShownPage* shown, bool repaint, ChangedBoxes* sent = nullptr);
