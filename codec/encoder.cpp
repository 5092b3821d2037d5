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

// The two output characters of every 12-bit value, as they lie in memory on a
// little-endian machine: one lookup per half of a 3-byte group instead of one per digit.
constexpr auto kPairOf = [] {
  std::array<std::uint16_t, 4096> table{};
  for (std::size_t v = 0; v < table.size(); ++v) {
    const auto first = static_cast<unsigned char>(kAlphabet[v >> 6]);
    const auto second = static_cast<unsigned char>(kAlphabet[v & 63]);
    table[v] = static_cast<std::uint16_t>(first | second << 8);
  }
  return table;
}();

std::uint64_t loadBigEndian64(const unsigned char* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
}

char* encodeGroup(std::uint32_t group, char* dst) {
  dst[0] = kAlphabet[group >> 18];
  dst[1] = kAlphabet[group >> 12 & 63];
  dst[2] = kAlphabet[group >> 6 & 63];
  dst[3] = kAlphabet[group & 63];
  return dst + 4;
}

}  // namespace

std::size_t encodeIntoWith(Kernel kernel, const unsigned char* in, std::size_t length, char* out) {
  // The vector loops take whole blocks; the loops below finish the text.
  const Progress blocks = encodeBlocks(kernel, in, length, out);
  char* dst = out + blocks.written;
  std::size_t i = blocks.read;
  if constexpr (std::endian::native == std::endian::little) {
    // Two groups per step from one 8-byte load (its last two bytes belong to the next step).
    for (; i + 8 <= length; i += 6, dst += 8) {
      const std::uint64_t v = loadBigEndian64(in + i);
      const std::uint64_t chars =
          std::uint64_t{kPairOf[v >> 52]} | std::uint64_t{kPairOf[v >> 40 & 0xFFF]} << 16 |
          std::uint64_t{kPairOf[v >> 28 & 0xFFF]} << 32 | std::uint64_t{kPairOf[v >> 16 & 0xFFF]} << 48;
      std::memcpy(dst, &chars, sizeof chars);
    }
  }
  for (; i + 3 <= length; i += 3)
    dst = encodeGroup(std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2], dst);

  // A final group of one or two bytes: the missing bytes count as 0 and the digits that
  // draw only on them are not written.
  switch (length - i) {
    case 1:
      dst[0] = kAlphabet[in[i] >> 2];
      dst[1] = kAlphabet[(in[i] & 3) << 4];
      dst += 2;
      break;
    case 2:
      dst[0] = kAlphabet[in[i] >> 2];
      dst[1] = kAlphabet[(in[i] & 3) << 4 | in[i + 1] >> 4];
      dst[2] = kAlphabet[(in[i + 1] & 15) << 2];
      dst += 3;
      break;
    default: break;
  }
  return static_cast<std::size_t>(dst - out);
}

std::size_t encodeInto(const unsigned char* in, std::size_t length, char* out) {
  return encodeIntoWith(bestKernel(), in, length, out);
}

std::string encodeWith(Kernel kernel, std::string_view text) {
  return makeResult(encodedSize(text.size()), [&](char* out) {
    return encodeIntoWith(kernel, reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
  });
}

std::string base64_encodetest2(std::string_view strIn) { return encodeWith(bestKernel(), strIn); }

}  // namespace codec
