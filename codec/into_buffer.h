// The codec's loops writing into a buffer the caller owns, for callers that convert a
// stream in pieces and must not allocate for each piece. Internal to b64ed; the public
// interface is codec/base64.h.
#pragma once

#include <cstddef>

namespace codec {

// Encodes the `length` bytes at `in` into `out`, which has room for 4 * ceil(length / 3)
// characters; returns how many it wrote. Same result as base64_encodetest2.
std::size_t encodeInto(const unsigned char* in, std::size_t length, char* out);

// Decodes the `length` characters at `in` into `out`, which has room for
// 3 * ceil(length / 4) bytes; returns how many it wrote. Same result as base64_decodeTest2.
std::size_t decodeInto(const unsigned char* in, std::size_t length, char* out);

}  // namespace codec
