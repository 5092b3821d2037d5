// Windows-1252, the single-byte code page every text of b64ed is kept in.
//
// All 256 codes map to one Unicode character each and back: 0x80-0x9F hold the code page's
// typographic characters, and its five unassigned codes (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand
// for the C1 controls of the same value. A Unicode character with no code becomes '?'.
// Plain C++ so that the window and the command-line program convert identically.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace code_page {

inline constexpr char kReplacement = '?';

// Unicode characters of codes 0x80-0x9F, eight codes a row.
// clang-format off
inline constexpr std::array<char32_t, 32> kHighCodes = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

// The Unicode character of a code.
constexpr char32_t toUnicode(unsigned char code) {
  return code >= 0x80 && code < 0xA0 ? kHighCodes[code - 0x80u] : char32_t{code};
}

// The code of a Unicode character; false when the code page has none.
bool fromUnicode(char32_t ch, char& code);

// Whole texts. fromUtf8 replaces each character outside the code page, and each malformed
// UTF-8 sequence, with '?' and adds their number to *replaced when given.
std::string fromUtf8(std::string_view utf8, std::size_t* replaced = nullptr);
std::string toUtf8(std::string_view text);

}  // namespace code_page
