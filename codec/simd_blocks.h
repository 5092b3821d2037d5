// The vectorised block loops, one pair per instruction set, each compiled in its own file with
// that instruction set enabled. They convert whole blocks from the start of the input and stop
// where a block would not fit; the scalar loops carry on from there, so the rules for the end
// of a text are stated only once.
#pragma once

#include <cstddef>

#include "codec/kernels.h"

namespace codec {

// How far a block loop got: input bytes read (whole 3-byte groups when encoding, whole
// 4-character groups when decoding, whole blocks when leaving out whitespace) and output
// bytes written.
struct Progress {
  std::size_t read = 0;
  std::size_t written = 0;
};

// Encoding: `out` has room for the whole result of the `length` input bytes, as for
// encodeInto; the loops never write past that room.
//
// Decoding: `out` has `room` bytes, at least 3 for every group of four of the `length`
// characters, and the loops never write past them. They stop before the first block that
// holds whitespace, which the caller leaves out before it groups the characters.
//
// Leaving out whitespace: the characters of the `length` at `in` that are not whitespace are
// copied to `out`, which has room for `length` bytes; `written` counts them.
#if defined(B64ED_CODEC_X86_KERNELS)
Progress encodeBlocksAvx2(const unsigned char* in, std::size_t length, char* out);
Progress decodeBlocksAvx2(const unsigned char* in, std::size_t length, char* out, std::size_t room);
Progress dropWhitespaceBlocksAvx2(const unsigned char* in, std::size_t length, unsigned char* out);
Progress encodeBlocksAvx512Vbmi(const unsigned char* in, std::size_t length, char* out);
Progress decodeBlocksAvx512Vbmi(const unsigned char* in, std::size_t length, char* out, std::size_t room);
Progress dropWhitespaceBlocksAvx512Vbmi(const unsigned char* in, std::size_t length, unsigned char* out);
#endif

// The block loops of `kernel`; Scalar has none and converts nothing here.
Progress encodeBlocks(Kernel kernel, const unsigned char* in, std::size_t length, char* out);
Progress decodeBlocks(Kernel kernel, const unsigned char* in, std::size_t length, char* out,
                      std::size_t room);
Progress dropWhitespaceBlocks(Kernel kernel, const unsigned char* in, std::size_t length, unsigned char* out);

}  // namespace codec
