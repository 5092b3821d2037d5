#include <algorithm>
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
// 24-bit result, or kNotDigit when `code` is outside the alphabet (and kWhitespace too when it
// is whitespace). OR-ing the four entries of a group decodes it and flags, in one test, a
// group that needs the exact slow rules or holds whitespace.
constexpr std::uint32_t kNotDigit = 1u << 24;
constexpr std::uint32_t kWhitespace = 1u << 25;
constexpr auto kBits = [] {
  std::array<std::array<std::uint32_t, 256>, 4> table{};
  for (std::size_t k = 0; k < 4; ++k) {
    for (std::size_t code = 0; code < 256; ++code) {
      const int digit = kDigitOf[code];
      table[k][code] = digit >= 0 ? static_cast<std::uint32_t>(digit) << (18 - 6 * k)
                       : isWhitespace(static_cast<unsigned char>(code)) ? kNotDigit | kWhitespace
                                                                        : kNotDigit;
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

// Decodes the groups of four characters from the start of `in`, a final shorter group
// included, and stops before the first group that holds whitespace. `out` has `room` bytes,
// at least decodedSizeBound(length).
Progress decodeUntilWhitespace(Kernel kernel, const unsigned char* in, std::size_t length, char* out,
                               std::size_t room) {
  // The vector loops take whole blocks of groups; the loops below go on from there.
  const Progress blocks = decodeBlocks(kernel, in, length, out, room);
  char* dst = out + blocks.written;
  const auto stopped = [&](std::size_t at) { return Progress{at, static_cast<std::size_t>(dst - out)}; };
  const std::size_t whole = length / 4 * 4;
  std::size_t i = blocks.read;
  if constexpr (std::endian::native == std::endian::little) {
    // Two groups per step, one test for both and one 8-byte store (its last two bytes are
    // overwritten next); a group after the pair guarantees room for them.
    for (; i + 12 <= whole; i += 8) {
      const std::uint32_t first = groupBits(in + i);
      const std::uint32_t second = groupBits(in + i + 4);
      if ((first | second) & kNotDigit) {
        if ((first | second) & kWhitespace) break;  // the loop below stops at the right group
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
  for (; i < whole; i += 4) {
    const std::uint32_t group = groupBits(in + i);
    if (group & kWhitespace) return stopped(i);
    dst = decodeGroup(in + i, group, dst, i + 4 < whole);
  }
  if (i < length) {
    for (std::size_t k = i; k < length; ++k)
      if (isWhitespace(in[k])) return stopped(i);
    // Positions past the end of the text have digit value -1.
    dst = decodeGroupExactly(digitAt(in, length, i), digitAt(in, length, i + 1), digitAt(in, length, i + 2),
                             -1, dst);
  }
  return stopped(length);
}

// Copies the characters of in[0, length) that are not whitespace to `out`, which has room for
// `length` + kDropSlack bytes; returns how many.
std::size_t dropWhitespace(Kernel kernel, const unsigned char* in, std::size_t length, unsigned char* out) {
  const Progress blocks = dropWhitespaceBlocks(kernel, in, length, out);
  std::size_t kept = blocks.written;
  std::size_t i = blocks.read;
  // Eight characters at a time when none of them is a code below 33, as every whitespace code
  // is: the test gives 0 exactly when no byte of the word is below 33. The 8-byte store at
  // `kept`, which never passes `i`, stays within the `length` bytes of `out`.
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, in + i, sizeof word);
    if (((word - 33 * kOnes) & ~word & 0x80 * kOnes) == 0) {
      std::memcpy(out + kept, &word, sizeof word);
      kept += 8;
      continue;
    }
    for (std::size_t k = i; k < i + 8; ++k) {
      out[kept] = in[k];
      kept += isWhitespace(in[k]) ? 0 : 1;
    }
  }
  for (; i < length; ++i) {
    out[kept] = in[i];
    kept += isWhitespace(in[i]) ? 0 : 1;
  }
  return kept;
}

// Input characters are gathered a chunk at a time, whitespace left out, in a buffer that stays
// in the core's own cache, and the groups gathered there are decoded. Measured on 64 MiB: 1 KiB
// is fastest for the scalar loops (reading the text and writing the result alternate in
// shorter turns), 4 KiB for the AVX-512 kernel, whose large results are streamed to memory and
// pay a store fence at the end of every piece. The AVX2 kernel's loops are fast enough that the
// fixed cost of a piece counts: 4 KiB is 5-15% faster than 1 KiB for it on 96 KiB, 1 MiB and
// 64 MiB. Until the end of the text only multiples of kWholeBlocks are decoded from it (every
// vector block loop takes them whole) and the rest waits for the next chunk, so the scalar
// loops finish only the text.
constexpr std::size_t kGatherChunk = 1024;
constexpr std::size_t kLargeGatherChunk = 4096;
std::size_t gatherChunk(Kernel kernel, std::size_t room) {
  return kernel == Kernel::Avx2 || (kernel == Kernel::Avx512Vbmi && room >= kStreamOutputFrom)
             ? kLargeGatherChunk
             : kGatherChunk;
}
constexpr std::size_t kWholeBlocks = 64;
// Characters the AVX-512 loop decodes in one aligned step of three 64-byte stores.
constexpr std::size_t kAlignedStep = 256;

// How many of the `held` gathered characters to decode into `out` now. The AVX-512 loop writes
// whole groups up to a 64-byte boundary of the output first and then 192 bytes (256
// characters) at a time; a piece of that shape ends on a boundary, so the next piece needs no
// head, and a result larger than the caches is streamed past them throughout.
std::size_t wholeBlocksOf(Kernel kernel, std::size_t held, const char* out, std::size_t room) {
  if (kernel == Kernel::Avx512Vbmi) {
    const OutputPlan plan = planOutput(out, room, 64, 3);
    const std::size_t head = plan.head / 3 * 4;
    if (plan.stream && held >= head + kAlignedStep) return head + (held - head) / kAlignedStep * kAlignedStep;
  }
  return held / kWholeBlocks * kWholeBlocks;
}

// Decodes the `length` characters at `in` with whitespace left out. When `textEnds`, a final
// shorter group is decoded as the end of the text; otherwise its characters (at most three)
// are copied to `rest` and left for the next piece of the text.
DecodedPiece decodeText(Kernel kernel, const unsigned char* in, std::size_t length, char* out, bool textEnds,
                        char* rest) {
  const std::size_t room = decodedSizeBound(length);
  // Whitespace at the end, as after the last line of a file, is left out at once: the text
  // before it is then decoded where it lies, with no gathering for its last block.
  while (length > 0 && isWhitespace(in[length - 1])) --length;
  // What stays over from a piece: fewer than kWholeBlocks, or kAlignedStep for the AVX-512 loop.
  std::array<unsigned char, kLargeGatherChunk + kAlignedStep + kDropSlack> gathered;
  const std::size_t chunk = gatherChunk(kernel, room);
  std::size_t held = 0;  // characters at the start of `gathered` not decoded yet
  Progress done;
  for (;;) {
    if (held == 0) {
      // While the groups hold no whitespace, they are decoded where they are.
      const std::size_t end = textEnds ? length : done.read + (length - done.read) / 4 * 4;
      const Progress direct = decodeUntilWhitespace(kernel, in + done.read, end - done.read,
                                                    out + done.written, room - done.written);
      done.read += direct.read;
      done.written += direct.written;
    }
    if (done.read == length) break;
    const std::size_t take = std::min(length - done.read, chunk);
    const std::size_t kept = dropWhitespace(kernel, in + done.read, take, gathered.data() + held);
    held += kept;
    done.read += take;
    std::size_t decoded = wholeBlocksOf(kernel, held, out + done.written, room - done.written);
    if (done.read == length) decoded = textEnds ? held : held / 4 * 4;
    done.written +=
        decodeUntilWhitespace(kernel, gathered.data(), decoded, out + done.written, room - done.written)
            .written;
    held -= decoded;
    std::memmove(gathered.data(), gathered.data() + decoded, held);
    // After a whole chunk without whitespace the characters still held are the last ones
    // read: they are read again in place, and the text decoded in place from there.
    if (kept == take && done.read < length) {
      done.read -= held;
      held = 0;
    }
  }
  std::memcpy(rest, gathered.data(), held);
  return {done.written, held};
}

}  // namespace

std::size_t decodeIntoWith(Kernel kernel, const unsigned char* in, std::size_t length, char* out) {
  char noRest[3];  // a whole text leaves no characters over
  return decodeText(kernel, in, length, out, true, noRest).written;
}

std::size_t decodeInto(const unsigned char* in, std::size_t length, char* out) {
  return decodeIntoWith(bestKernel(), in, length, out);
}

DecodedPiece decodePieceWith(Kernel kernel, const unsigned char* in, std::size_t length, char* out,
                             char* rest) {
  return decodeText(kernel, in, length, out, false, rest);
}

DecodedPiece decodePieceInto(const unsigned char* in, std::size_t length, char* out, char* rest) {
  return decodePieceWith(bestKernel(), in, length, out, rest);
}

std::string decodeWith(Kernel kernel, std::string_view text) {
  return makeResult(decodedSizeBound(text.size()), [&](char* out) {
    return decodeIntoWith(kernel, reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
  });
}

std::string base64_decodeTest2(std::string_view strIn) { return decodeWith(bestKernel(), strIn); }

}  // namespace codec
