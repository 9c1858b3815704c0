// Triangles and fans the kit has taken but not yet written to video memory. They are
// written, front to back over a map of the pixels already painted, before anything reads
// the memory or draws on it otherwise, so what is seen is always what drawing them one by
// one would have left, while overdraw costs nothing.
#pragma once
#include <cstdint>

enum class PendingShape : uint8_t { kTriangle, kFan };

// Holds a shape of n >= 3 corners for the page at page_offs, which must name a page.
void QueueFill(unsigned page_offs, uint8_t color, PendingShape shape, const int* xs, const int* ys, int n);
// Writes every held shape onto its page.
void WritePendingFills();
// Forgets the held shapes: the memory they were for was reset.
void DropPendingFills();
