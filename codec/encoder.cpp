#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/alphabet.h"
#include "codec/base64.h"

namespace codec {
namespace {

// Two output characters for every 12-bit value: one lookup per half of a 3-byte group
// instead of one per digit.
constexpr auto kPairOf = [] {
  std::array<std::array<char, 2>, 4096> table{};
  for (std::size_t v = 0; v < table.size(); ++v) table[v] = {kAlphabet[v >> 6], kAlphabet[v & 63]};
  return table;
}();

constexpr std::size_t encodedSize(std::size_t length) {
  const std::size_t tail = length % 3;
  return length / 3 * 4 + (tail == 0 ? 0 : tail + 1);
}

}  // namespace

std::string base64_encodetest2(std::string_view strIn) {
  std::string out(encodedSize(strIn.size()), '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(strIn.data());
  char* dst = out.data();

  const std::size_t whole = strIn.size() / 3 * 3;
  for (std::size_t i = 0; i < whole; i += 3, dst += 4) {
    const std::uint32_t group = std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
    const auto& hi = kPairOf[group >> 12];
    const auto& lo = kPairOf[group & 0xFFF];
    dst[0] = hi[0];
    dst[1] = hi[1];
    dst[2] = lo[0];
    dst[3] = lo[1];
  }

  // A final group of one or two bytes: the missing bytes count as 0 and the digits that
  // draw only on them are not written.
  switch (strIn.size() - whole) {
    case 1:
      dst[0] = kAlphabet[in[whole] >> 2];
      dst[1] = kAlphabet[(in[whole] & 3) << 4];
      break;
    case 2:
      dst[0] = kAlphabet[in[whole] >> 2];
      dst[1] = kAlphabet[(in[whole] & 3) << 4 | in[whole + 1] >> 4];
      dst[2] = kAlphabet[(in[whole + 1] & 15) << 2];
      break;
    default:
      break;
  }
  return out;
}

}  // namespace codec
