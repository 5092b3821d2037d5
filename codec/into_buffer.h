// The codec's loops writing into a buffer the caller owns, for callers that convert a
// stream in pieces and must not allocate for each piece. Internal to b64ed; the public
// interface is codec/base64.h.
#pragma once

#include <cstddef>

namespace codec {

// The exact length of the Base64 of `length` bytes: four characters for every whole group of
// three, and two or three more for a final group of one or two.
constexpr std::size_t encodedSize(std::size_t length) {
  const std::size_t tail = length % 3;
  return length / 3 * 4 + (tail == 0 ? 0 : tail + 1);
}

// The most bytes `length` characters decode to: three for every group of four positions.
constexpr std::size_t decodedSizeBound(std::size_t length) { return (length + 3) / 4 * 3; }

// Encodes the `length` bytes at `in` into `out`, which has room for encodedSize(length)
// characters; returns how many it wrote. Same result as base64_encodetest2.
std::size_t encodeInto(const unsigned char* in, std::size_t length, char* out);

// Decodes the `length` characters at `in` into `out`, which has room for
// decodedSizeBound(length) bytes; returns how many it wrote. Same result as base64_decodeTest2.
std::size_t decodeInto(const unsigned char* in, std::size_t length, char* out);

}  // namespace codec
