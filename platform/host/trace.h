// A trace for the window tests: when KOB_TRACE names a file or a FIFO, one line is
// appended to it for every key byte the program takes and for every picture presented, so
// that a test can wait for the program instead of guessing. Without KOB_TRACE nothing is
// written and a user never sees it.
//
//   key 56        the program took the key byte 56 from the key queue
//   present 1     the backend presented the picture (1: drawn anew, 0: it had not changed)
//   boxes 2140 8,2,40,8 100,60,90,80
//                 the page pixels that changed, then the boxes (x,y,w,h in page pixels) sent
#pragma once
#include <cstdint>

void TraceKeyTaken(uint8_t byte);
void TracePresent(bool drawn);
// xywh holds count boxes of four numbers each.
void TracePageBoxes(long changed_pixels, const int* xywh, int count);
