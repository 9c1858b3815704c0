// printf for the formats the program's text lines use, without the C library's general
// formatter: plain characters, "%%", and %s, %d and %i with an optional width. A line of
// the info panel then costs a few dozen stores rather than a vsnprintf call.
#pragma once
#include <cstdarg>
#include <cstddef>

// Writes what vsnprintf(out, size, format, args) would, its end included, and returns its
// length; or returns -1, args then used up, when the format has anything else (a flag, a
// precision, another conversion, a null string) or the text does not fit in size.
int FormatPlainly(char* out, size_t size, const char* format, va_list args);
