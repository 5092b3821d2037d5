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
// Whitespace is left out before grouping and characters outside the alphabet give fewer
// bytes, so the exact size is known only once the text is decoded.
constexpr std::size_t decodedSizeBound(std::size_t length) { return (length + 3) / 4 * 3; }

// Encodes the `length` bytes at `in` into `out`, which has room for encodedSize(length)
// characters; returns how many it wrote. Same result as base64_encodetest2.
std::size_t encodeInto(const unsigned char* in, std::size_t length, char* out);

// Decodes the `length` characters at `in` into `out`, which has room for
// decodedSizeBound(length) bytes; returns how many it wrote. Same result as base64_decodeTest2.
std::size_t decodeInto(const unsigned char* in, std::size_t length, char* out);

// What decodePieceInto wrote to `out`, and how many characters it copied to `rest`.
struct DecodedPiece {
  std::size_t written = 0;
  std::size_t restLength = 0;
};

// Decodes the `length` characters at `in` as a piece of a longer text that goes on after
// them, into `out`, which has room for decodedSizeBound(length) bytes. Groups are counted
// after whitespace is left out, so a piece may end inside one: the up to three characters of
// that unfinished group are copied to `rest` instead, to be put before the next piece.
// Decoding the pieces of a text so, and its last piece with decodeInto, gives the same bytes
// as decoding the whole text at once.
DecodedPiece decodePieceInto(const unsigned char* in, std::size_t length, char* out, char* rest);

}  // namespace codec
