#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/alphabet.h"
#include "codec/base64.h"

namespace codec {
namespace {

// kBits[k][code]: the digit of `code` placed where the k-th digit of a group goes in the
// 24-bit result, or kNotDigit when `code` is outside the alphabet. OR-ing the four entries
// of a group decodes it and flags, in one test, a group that needs the exact slow rules.
constexpr std::uint32_t kNotDigit = 1u << 24;
constexpr auto kBits = [] {
  std::array<std::array<std::uint32_t, 256>, 4> table{};
  for (std::size_t k = 0; k < 4; ++k) {
    for (std::size_t code = 0; code < 256; ++code) {
      const int digit = kDigitOf[code];
      table[k][code] = digit < 0 ? kNotDigit : std::uint32_t(digit) << (18 - 6 * k);
    }
  }
  return table;
}();

// One group whose digits may be -1. Each byte is written only when the later of the two
// digits it draws from is a digit; the earlier one enters the sum even when it is -1, and
// `>>` on a negative int floors (C++20), so the low eight bits match the arithmetic rules.
char* decodeGroupExactly(int d1, int d2, int d3, int d4, char* dst) {
  if (d2 >= 0) *dst++ = static_cast<char>((d1 * 4 + (d2 >> 4)) & 255);
  if (d3 >= 0) *dst++ = static_cast<char>((d2 * 16 + (d3 >> 2)) & 255);
  if (d4 >= 0) *dst++ = static_cast<char>((d3 * 64 + d4) & 255);
  return dst;
}

int digitAt(const unsigned char* in, std::size_t length, std::size_t pos) {
  return pos < length ? kDigitOf[in[pos]] : -1;
}

}  // namespace

std::string base64_decodeTest2(std::string_view strIn) {
  const std::size_t length = strIn.size();
  std::string out((length + 3) / 4 * 3, '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(strIn.data());
  char* dst = out.data();

  const std::size_t whole = length / 4 * 4;
  for (std::size_t i = 0; i < whole; i += 4) {
    const std::uint32_t group =
        kBits[0][in[i]] | kBits[1][in[i + 1]] | kBits[2][in[i + 2]] | kBits[3][in[i + 3]];
    if (group & kNotDigit) {
      dst = decodeGroupExactly(kDigitOf[in[i]], kDigitOf[in[i + 1]], kDigitOf[in[i + 2]],
                               kDigitOf[in[i + 3]], dst);
      continue;
    }
    dst[0] = static_cast<char>(group >> 16);
    dst[1] = static_cast<char>(group >> 8);
    dst[2] = static_cast<char>(group);
    dst += 3;
  }
  // Positions past the end of the text have digit value -1.
  if (whole < length) {
    dst = decodeGroupExactly(digitAt(in, length, whole), digitAt(in, length, whole + 1),
                             digitAt(in, length, whole + 2), -1, dst);
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

}  // namespace codec
