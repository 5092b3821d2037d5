// The Base64 alphabet and its two lookups, internal to the codec (the tests include it too).
//
// The lookups state the rules one character at a time; the 256-entry tables the encoder and
// decoder run on are computed from them at compile time, so there is a single source of truth.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace codec {

// Digit value p stands for the character at position p. There is no padding character.
inline constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz"
    "0123456789"
    "+/";
static_assert(kAlphabet.size() == 64);

// The character for digit value n, or the empty text when n is outside 0..63.
constexpr std::string base64_indexToChar(int n) {
  if (n < 0 || n >= static_cast<int>(kAlphabet.size())) return {};
  return std::string(1, kAlphabet[static_cast<std::size_t>(n)]);
}

// The digit value (0..63) of a one-character text, or -1 for the empty text and for any
// character that is not in the alphabet ("=", blanks and line breaks included).
constexpr int base64_charToIndex(std::string_view ch) {
  if (ch.empty()) return -1;
  const auto pos = kAlphabet.find(ch);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

// The characters the decoder leaves out before it groups the rest: space, tab, line feed,
// vertical tab, form feed and carriage return. They are not in the alphabet.
constexpr bool isWhitespace(unsigned char code) { return code == ' ' || (code >= '\t' && code <= '\r'); }

// Digit value of every character code, -1 where the code is not in the alphabet.
inline constexpr std::array<std::int8_t, 256> kDigitOf = [] {
  std::array<std::int8_t, 256> table{};
  for (int code = 0; code < 256; ++code) {
    const char ch = static_cast<char>(code);
    table[static_cast<std::size_t>(code)] =
        static_cast<std::int8_t>(base64_charToIndex(std::string_view(&ch, 1)));
  }
  return table;
}();

}  // namespace codec
