#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/alphabet.h"
#include "codec/base64.h"
#include "codec/into_buffer.h"
#include "codec/kernels.h"
#include "codec/output_buffer.h"
#include "codec/simd_blocks.h"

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
      table[k][code] = digit < 0 ? kNotDigit : static_cast<std::uint32_t>(digit) << (18 - 6 * k);
    }
  }
  return table;
}();

// One group whose digits may be -1. Each byte is written only when the later of the two
// digits it draws from is a digit; the earlier one enters the sum even when it is -1, and
// `>>` on a negative int floors, so the low eight bits match the arithmetic rules.
char* decodeGroupExactly(int d1, int d2, int d3, int d4, char* dst) {
  if (d2 >= 0) *dst++ = static_cast<char>((d1 * 4 + (d2 >> 4)) & 255);
  if (d3 >= 0) *dst++ = static_cast<char>((d2 * 16 + (d3 >> 2)) & 255);
  if (d4 >= 0) *dst++ = static_cast<char>((d3 * 64 + d4) & 255);
  return dst;
}

std::uint32_t groupBits(const unsigned char* in) {
  return kBits[0][in[0]] | kBits[1][in[1]] | kBits[2][in[2]] | kBits[3][in[3]];
}

// Writes the group at `in`, whose table bits are `group`.
char* decodeGroup(const unsigned char* in, std::uint32_t group, char* dst, bool roomForFour) {
  if (group & kNotDigit)
    return decodeGroupExactly(kDigitOf[in[0]], kDigitOf[in[1]], kDigitOf[in[2]], kDigitOf[in[3]], dst);
  if (std::endian::native == std::endian::little && roomForFour) {
    // One 4-byte store; its fourth byte is overwritten by the next group.
    const std::uint32_t bytes = __builtin_bswap32(group << 8);
    std::memcpy(dst, &bytes, sizeof bytes);
  } else {
    dst[0] = static_cast<char>(group >> 16);
    dst[1] = static_cast<char>(group >> 8);
    dst[2] = static_cast<char>(group);
  }
  return dst + 3;
}

int digitAt(const unsigned char* in, std::size_t length, std::size_t pos) {
  return pos < length ? kDigitOf[in[pos]] : -1;
}

}  // namespace

std::size_t decodeIntoWith(Kernel kernel, const unsigned char* in, std::size_t length, char* out) {
  // The vector loops take whole blocks of groups; the loops below finish the text.
  const Progress blocks = decodeBlocks(kernel, in, length, out);
  char* dst = out + blocks.written;
  const std::size_t whole = length / 4 * 4;
  std::size_t i = blocks.read;
  if constexpr (std::endian::native == std::endian::little) {
    // Two groups per step, one test for both and one 8-byte store (its last two bytes are
    // overwritten next); a group after the pair guarantees room for them.
    for (; i + 12 <= whole; i += 8) {
      const std::uint32_t first = groupBits(in + i);
      const std::uint32_t second = groupBits(in + i + 4);
      if ((first | second) & kNotDigit) {
        dst = decodeGroup(in + i, first, dst, true);
        dst = decodeGroup(in + i + 4, second, dst, true);
        continue;
      }
      const std::uint64_t bytes = __builtin_bswap64(std::uint64_t{first} << 40 | std::uint64_t{second} << 16);
      std::memcpy(dst, &bytes, sizeof bytes);
      dst += 6;
    }
  }
  // Every group but the last has at least three more output bytes after its own.
  for (; i + 4 < whole; i += 4) dst = decodeGroup(in + i, groupBits(in + i), dst, true);
  if (i < whole) {
    dst = decodeGroup(in + i, groupBits(in + i), dst, false);
    i += 4;
  }
  // Positions past the end of the text have digit value -1.
  if (i < length) {
    dst = decodeGroupExactly(digitAt(in, length, i), digitAt(in, length, i + 1), digitAt(in, length, i + 2),
                             -1, dst);
  }
  return static_cast<std::size_t>(dst - out);
}

std::size_t decodeInto(const unsigned char* in, std::size_t length, char* out) {
  return decodeIntoWith(bestKernel(), in, length, out);
}

std::string decodeWith(Kernel kernel, std::string_view text) {
  return makeResult(decodedSizeBound(text.size()), [&](char* out) {
    return decodeIntoWith(kernel, reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
  });
}

std::string base64_decodeTest2(std::string_view strIn) { return decodeWith(bestKernel(), strIn); }

}  // namespace codec
