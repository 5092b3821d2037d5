// The vectorised block loops, one pair per instruction set, each compiled in its own file with
// that instruction set enabled. They convert whole blocks from the start of the input and stop
// where a block would not fit; the scalar loops carry on from there, so the rules for the end
// of a text are stated only once.
#pragma once

#include <cstddef>

#include "codec/kernels.h"

namespace codec {

// How far a block loop got: input bytes read (whole 3-byte groups when encoding, whole
// 4-character groups when decoding) and output bytes written.
struct Progress {
  std::size_t read = 0;
  std::size_t written = 0;
};

// `out` has room for the whole result of the `length` input bytes, as for encodeInto and
// decodeInto; the loops never write past that room.
#if defined(B64ED_CODEC_X86_KERNELS)
Progress encodeBlocksAvx2(const unsigned char* in, std::size_t length, char* out);
Progress decodeBlocksAvx2(const unsigned char* in, std::size_t length, char* out);
Progress encodeBlocksAvx512Vbmi(const unsigned char* in, std::size_t length, char* out);
Progress decodeBlocksAvx512Vbmi(const unsigned char* in, std::size_t length, char* out);
#endif

// The block loops of `kernel`; Scalar has none and converts nothing here.
Progress encodeBlocks(Kernel kernel, const unsigned char* in, std::size_t length, char* out);
Progress decodeBlocks(Kernel kernel, const unsigned char* in, std::size_t length, char* out);

}  // namespace codec
