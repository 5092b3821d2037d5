// The vectorised block loops, one pair per instruction set, each compiled in its own file with
// that instruction set enabled. They convert blocks from the start of the input; the scalar
// loops carry on from wherever a loop stopped. Loops that finish the end of a text themselves
// (with masked loads and stores, or through a copy on the stack) follow the same rules, which
// the tests check against the scalar loops and the oracle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/kernels.h"

namespace codec {

// How far a block loop got: input bytes read and output bytes written. A loop stops after
// whole 3-byte groups when encoding, whole 4-character groups when decoding and whole blocks
// when leaving out whitespace, unless it finished the text itself.
struct Progress {
  std::size_t read = 0;
  std::size_t written = 0;
};

// Outputs of at least this many bytes are written from a store-sized boundary on, after a few
// groups written alone: a store that splits a cache line costs more than those groups.
inline constexpr std::size_t kAlignOutputFrom = 512;

// Outputs of at least this many bytes, larger than the caches hold, are written with streaming
// (non-temporal) stores: they go to memory without first reading each line into the cache.
inline constexpr std::size_t kStreamOutputFrom = std::size_t{8} << 20;

// Bytes past the kept characters that a loop leaving out whitespace may write.
inline constexpr std::size_t kDropSlack = 64;

// Internal linkage on purpose: each kernel's file compiles its own copy with its own
// instruction set, so the linker can never hand other files a copy built with instructions
// their CPU may lack.
namespace {

// How a block loop writes an output of `size` bytes at `out` in stores of `width` bytes (a
// power of two), out of groups of `groupSize` bytes each.
struct OutputPlan {
  std::size_t head = 0;  // bytes of whole groups to write alone first, up to a `width` boundary
  bool stream = false;   // whether the stores after them may be streaming ones
};

[[maybe_unused]] inline OutputPlan planOutput(const char* out, std::size_t size, std::size_t width,
                                              std::size_t groupSize) {
  const std::size_t gap = (width - reinterpret_cast<std::uintptr_t>(out) % width) % width;
  if (size < kAlignOutputFrom) return {};
  // The first boundary that whole groups reach: one of the next `groupSize` ones for groups
  // of 3 bytes; where none is reached (groups of 4 bytes and an odd gap), stores stay unaligned.
  for (std::size_t head = gap; head < gap + groupSize * width; head += width)
    if (head % groupSize == 0) return {head, size >= kStreamOutputFrom};
  return {};
}

}  // namespace

// Encoding: `out` has room for the whole result of the `length` input bytes, as for
// encodeInto; the loops never write past that room.
//
// Decoding: `out` has `room` bytes, at least 3 for every group of four of the `length`
// characters, and the loops never write past them. They stop before the first block that
// holds whitespace, which the caller leaves out before it groups the characters.
//
// Leaving out whitespace: the characters of the `length` at `in` that are not whitespace are
// copied to `out`, which has room for `length` + kDropSlack bytes; `written` counts them. What
// the loops write past `written` is garbage.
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
