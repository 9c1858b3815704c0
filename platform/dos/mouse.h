// The mouse driver's software interrupt 33h: functions 0 (reset), 3 (buttons) and
// 0x0B (motion counters). Returns AX; bx, cx, dx are the other registers (may be null).
#pragma once

int mouse_int33(int ax, int* bx, int* cx, int* dx);
