// The DOS console on the 80x25 text screen. The names with a leading c stand for the
// C library's printf, gets and scanf, which write to and read from the text screen here.
#pragma once

int kbhit();   // a key byte is waiting; never waits
int getch();   // waits for one key byte, no echo
int getche();  // waits for one key byte and echoes it
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// gets and scanf share standard input's buffer of typed lines, as in the C library; getch,
// getche and kbhit read the keyboard itself, as the DOS console routines do. A getch or
// getche empties that buffer: what is left of a line answers only the prompts of the dialog
// it was typed in.
//
// Reads one line into buffer, at most size - 1 characters (a longer line is cut): the rest
// of a line that scanf left, else one echoed line from the keyboard (Backspace edits, Enter
// ends). Returns buffer.
char* cgets(char* buffer, int size);
// Converts with scanf's rules, for formats whose first directive skips white space (all but
// %c and %[): blank lines are skipped, and what follows the converted text on its line is
// left for the next read, except a blank rest, which goes with the entry. A line that does
// not match is dropped rather than left to fail again. Returns the number of items
// converted, 0 when none.
int cscanf(const char* format, ...) __attribute__((format(scanf, 1, 2)));
