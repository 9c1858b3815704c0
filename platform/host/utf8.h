// UTF-8, the host's text encoding (window text, terminal output, file names).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

constexpr char32_t kNotUtf8 = 0xFFFD;  // what one byte that starts no valid sequence decodes to

// Decodes the character at text[pos] and moves pos past it. A byte that does not start a
// valid sequence (a stray continuation, a cut or overlong sequence, a surrogate, a code point
// beyond U+10FFFF) decodes alone to kNotUtf8, so each bad byte stands for one character.
char32_t NextUtf8(std::string_view text, size_t& pos);
void AppendUtf8(std::string& out, char32_t code_point);
