#include "platform/machine/plain_format.h"

#include <cstring>

namespace {

// Widths past this go to vsnprintf: no line of the program comes near it.
constexpr int kMaxWidth = 1000;

// The text of one conversion, right-aligned to the width by spaces, appended at *at, which
// must stay before end; false when it does not fit.
bool Put(char** at, char* end, const char* text, size_t len, int width) {
  const size_t pad = static_cast<size_t>(width) > len ? static_cast<size_t>(width) - len : 0;
  if (pad + len >= static_cast<size_t>(end - *at)) return false;
  std::memset(*at, ' ', pad);
  std::memcpy(*at + pad, text, len);
  *at += pad + len;
  return true;
}

}  // namespace

int FormatPlainly(char* out, size_t size, const char* format, va_list args) {
  if (size == 0) return -1;
  char* at = out;
  char* const end = out + size;  // one byte is always kept for the text's end
  for (const char* f = format; *f; f++) {
    if (*f != '%') {
      if (end - at < 2) return -1;
      *at++ = *f;
      continue;
    }
    f++;
    if (*f == '%') {
      if (end - at < 2) return -1;
      *at++ = '%';
      continue;
    }
    // A width, unless it starts with 0 (a flag).
    int width = 0;
    if (*f == '0') return -1;
    for (; *f >= '0' && *f <= '9'; f++) {
      width = 10 * width + (*f - '0');
      if (width > kMaxWidth) return -1;
    }
    if (*f == 'd' || *f == 'i') {
      const int value = va_arg(args, int);
      // The magnitude in unsigned arithmetic, so that INT_MIN has one too.
      unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
      char digits[12];
      char* d = digits + sizeof digits;
      do {
        *--d = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
      } while (magnitude != 0);
      if (value < 0) *--d = '-';
      if (!Put(&at, end, d, static_cast<size_t>(digits + sizeof digits - d), width)) return -1;
    } else if (*f == 's') {
      const char* text = va_arg(args, const char*);
      if (!text || !Put(&at, end, text, std::strlen(text), width)) return -1;
    } else {
      return -1;  // a flag, a precision, a length or another conversion; or the format's end
    }
  }
  *at = '\0';
  return static_cast<int>(at - out);
}
