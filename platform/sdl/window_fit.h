// The window's first size: three times the page where the display's usable area holds it, so
// that a small screen gets a smaller window rather than one hanging off its edges.
#pragma once

// The largest whole multiple of the page, at most kWindowWidth / kPageWidth, that fits the
// usable area of the first display; 1 where not even that fits. Needs SDL's video started.
int FirstWindowScale();
