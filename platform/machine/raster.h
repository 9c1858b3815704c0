// Filling shapes on a 320x240 page of bytes. Every routine clips to the page for any int
// coordinates and touches only pixels inside it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/machine/video_memory.h"

class PageCoverage;

// Where a shape's pixels go: a page, in one colour, on the rows [rows_begin, rows_end) of it.
// With a coverage map, only the pixels it leaves open are written, and they are marked
// painted: shapes are then given front to back.
struct FillTarget {
  uint8_t* page;
  uint8_t color;
  PageCoverage* coverage = nullptr;
  int rows_begin = 0, rows_end = kPageHeight;
};

// The rows [y0, y1) of the columns [x0, x1), every pixel of them.
void FillRect(uint8_t* page, uint8_t color, int x0, int y0, int x1, int y1);
// With a top-left rule at integer sample points: a pixel is drawn when its point lies inside,
// or on a top or left edge, so triangles sharing an edge cover each pixel along it once.
void FillTriangle(const FillTarget& target, int x0, int y0, int x1, int y1, int x2, int y2);
// The pixels of the line from (x0, y0) to (x1, y1) inclusive, the same whichever end is first.
void DrawLine(uint8_t* page, uint8_t color, int x0, int y0, int x1, int y1);
// Exactly the pixels of the n - 2 triangles (0, j + 1, j + 2) of the fan around corner 0.
void FillFan(const FillTarget& target, const int* xs, const int* ys, int n);
