// The Mode X graphics kit: two 320x240 pages of 256 colours, drawn by page offset.
// Every call clips to the page: nothing is ever written outside it.
#pragma once

extern unsigned VisiblePageOffs;
extern unsigned HiddenPageOffs;

void x_text_init();
void x_set_mode(int mode, int logical_width);
void x_set_doublebuffer(int page_height);
void x_page_flip(int x, int y);
void x_text_mode();
void x_put_pal_raw(const unsigned char* table, int count, int first);
void x_put_pix(int x, int y, unsigned page, int color);
int x_get_pix(int x, int y, unsigned page);
void x_line(int x0, int y0, int x1, int y1, int color, unsigned page);
void x_rect_fill(int x0, int y0, int x1, int y1, unsigned page, int color);
void x_triangle(int x0, int y0, int x1, int y1, int x2, int y2, int color, unsigned page);
// Exactly the pixels of the n - 2 triangles (0, j + 1, j + 2) of the fan around corner 0,
// each filled as x_triangle fills it; fewer than 3 corners draw nothing.
void x_fan(const int* xs, const int* ys, int n, int color, unsigned page);
void x_printf(int x, int y, unsigned page, int color, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void x_bgprintf(int x, int y, unsigned page, int fg, int bg, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
