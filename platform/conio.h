// The DOS console on the 80x25 text screen. The names with a leading c stand for the
// C library's printf, gets and scanf, which write to and read from the text screen here.
#pragma once

int kbhit();                           // a key byte is waiting; never waits
int getch();                           // waits for one key byte, no echo
int getche();                          // waits for one key byte and echoes it
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reads one echoed line (Backspace edits, Enter ends) into buffer, at most size - 1
// characters; a longer line is cut. Returns buffer.
char* cgets(char* buffer, int size);
// Reads one echoed line and converts it with sscanf's rules; returns the number of
// items converted (0 when the line holds no number).
int cscanf(const char* format, ...) __attribute__((format(scanf, 1, 2)));
