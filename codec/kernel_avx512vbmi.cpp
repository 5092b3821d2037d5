// The AVX-512 VBMI block loops: 48 bytes to 64 characters, 64 characters to up to 48 bytes.
// Byte permutes over a whole register (VBMI) do the table lookups, VBMI2's byte compress
// drops the bytes whose later digit is -1.
//
// This file is compiled with AVX-512 and BMI2 enabled. Everything in it stays in an anonymous
// namespace and uses plain arrays at run time, so that no inline function shared with other
// files is emitted here with those instructions in it.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 headers start results from a self-initialised "undefined" register and then
// warn about it where the intrinsics are inlined (GCC bug 105593).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "codec/alphabet.h"
#include "codec/simd_blocks.h"

namespace codec {
namespace {

struct alignas(64) ByteTable {
  std::int8_t bytes[128];
};

// kAlphabetTable: the alphabet in bytes 0..63, indexed by digit. kDigitTable: the digit, or
// -1, of each code below 128.
constexpr ByteTable kAlphabetTable = [] {
  ByteTable table{};
  for (std::size_t digit = 0; digit < 64; ++digit)
    table.bytes[digit] = static_cast<std::int8_t>(kAlphabet[digit]);
  return table;
}();

constexpr ByteTable kDigitTable = [] {
  ByteTable table{};
  for (std::size_t code = 0; code < 128; ++code) table.bytes[code] = kDigitOf[code];
  return table;
}();

// Index tables for byte permutes, built by `at(k)` for k = 0..63.
template <class At>
constexpr ByteTable permute(At at) {
  ByteTable table{};
  for (int k = 0; k < 64; ++k) table.bytes[k] = static_cast<std::int8_t>(at(k));
  return table;
}

// Each 32-bit lane gets the bytes b1 b0 b2 b1 of its 3-byte group.
constexpr ByteTable kSpreadGroups = permute([](int k) {
  constexpr int kFromGroup[4] = {1, 0, 2, 1};
  return k / 4 * 3 + kFromGroup[k % 4];
});

// The three bytes of each group's 24-bit value, most significant first.
constexpr int packedAt(int k) { return k / 3 * 4 + 2 - k % 3; }
constexpr ByteTable kPackGroups = permute([](int k) { return k < 48 ? packedAt(k) : 0; });

// Four blocks of groups, 192 bytes, as three whole 64-byte stores: store j takes its bytes from
// blocks j and j + 1 (index 64 and up).
template <int j>
constexpr ByteTable kPackFour = permute([](int k) {
  const int at = 64 * j + k;
  return (at / 48 == j ? 0 : 64) + packedAt(at % 48);
});

// From two registers: b1 at byte 0 of each lane of the first, b2 at byte 0 of each lane of the
// second (index 64 and up), b3 at byte 2 of the first.
constexpr ByteTable kPickExact = permute([](int k) {
  constexpr int kFrom[3] = {0, 64, 2};
  return k < 48 ? k / 3 * 4 + kFrom[k % 3] : 0;
});

__m512i load(const ByteTable& table, std::size_t half = 0) {
  return _mm512_load_si512(table.bytes + 64 * half);
}

// With the lane bytes b1 b0 b2 b1 (little-endian), the four digits lie at bits 10, 4, 22 and
// 16 of the lane, 32 more for the second lane of each 64-bit word.
constexpr long long kDigitBitOffsets = 0x3036242A1016040A;

// Whitespace among 64 characters: space, or a code from tab to carriage return.
__mmask64 whitespaceIn(__m512i chars) {
  return _mm512_cmpeq_epi8_mask(chars, _mm512_set1_epi8(' ')) |
         _mm512_cmple_epu8_mask(_mm512_sub_epi8(chars, _mm512_set1_epi8('\t')),
                                _mm512_set1_epi8('\r' - '\t'));
}

}  // namespace

Progress encodeBlocksAvx512Vbmi(const unsigned char* in, std::size_t length, char* out) {
  const __m512i spread = load(kSpreadGroups);
  const __m512i alphabet = load(kAlphabetTable);
  const __m512i offsets = _mm512_set1_epi64(kDigitBitOffsets);
  // Up to 16 groups, their bytes at the start of `bytes`, to 64 characters.
  const auto charactersOf = [&](__m512i bytes) {
    const __m512i lanes = _mm512_permutexvar_epi8(spread, bytes);
    // Picked 8-bit fields carry two bits above the digit; the lookup reads only six.
    const __m512i digits = _mm512_multishift_epi64_epi8(offsets, lanes);
    return _mm512_permutexvar_epi8(digits, alphabet);
  };
  // The `count` (at most 48) bytes at `in + read` to their characters at `out + written`,
  // without touching memory outside either. A final group of one or two bytes gets the two or
  // three characters drawn from it, with the missing bytes read as 0.
  Progress done;
  const auto encodeMasked = [&](std::size_t count) {
    const __m512i bytes =
        _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, static_cast<unsigned>(count)), in + done.read);
    const std::size_t characters = count / 3 * 4 + (count % 3 == 0 ? 0 : count % 3 + 1);
    _mm512_mask_storeu_epi8(out + done.written, _bzhi_u64(~0ull, static_cast<unsigned>(characters)),
                            charactersOf(bytes));
    done.read += count;
    done.written += characters;
  };

  // Whole groups up to the next 64-byte boundary of the output first (possible when the output
  // starts on a multiple of four), so that no store below splits a cache line.
  const OutputPlan plan = planOutput(out, length / 3 * 4, 64, 4);
  if (plan.head != 0) encodeMasked(plan.head / 4 * 3);

  // Each step reads 64 bytes (the last 16 belong to the next step) and writes 64. A result
  // larger than the caches goes around them to memory.
  if (plan.stream) {
    for (; done.read + 64 <= length; done.read += 48, done.written += 64)
      _mm512_stream_si512(reinterpret_cast<__m512i*>(out + done.written),
                          charactersOf(_mm512_loadu_si512(in + done.read)));
    _mm_sfence();
  } else {
    for (; done.read + 64 <= length; done.read += 48, done.written += 64)
      _mm512_storeu_si512(out + done.written, charactersOf(_mm512_loadu_si512(in + done.read)));
  }
  // The end: at most 63 bytes.
  while (done.read < length) encodeMasked(length - done.read < 48 ? length - done.read : 48);
  return done;
}

Progress decodeBlocksAvx512Vbmi(const unsigned char* in, std::size_t length, char* out, std::size_t room) {
  const __m512i digitsLow = load(kDigitTable, 0);
  const __m512i digitsHigh = load(kDigitTable, 1);
  const __m512i pack = load(kPackGroups);
  const __m512i pick = load(kPickExact);
  const __m512i weights = _mm512_set1_epi16(0x0140);  // d1*64+d2 and d3*64+d4 per lane
  const __m512i shiftFirst = _mm512_set1_epi32(4);    // (d1*64+d2) >> 4, d3*64+d4 as it is
  Progress done;
  // Decodes the `count` characters at `in + read`, loaded into `chars` (lanes past them hold a
  // code outside the alphabet, so a final group of two or three characters decodes as the end
  // of the text), to `out + written`. `exact`: stores only the result; otherwise all 64 bytes.
  // Where they hold whitespace, decodes only the whole groups before it and returns false.
  const auto decodeBlock = [&](__m512i chars, std::size_t count, bool exact) {
    // The table covers codes 0..127; a code of 128 or more, or a table entry of -1, sets the
    // top bit of chars | digits.
    __m512i digits = _mm512_permutex2var_epi8(digitsLow, chars, digitsHigh);
    __mmask64 invalid = _mm512_movepi8_mask(_mm512_or_si512(chars, digits));
    bool whole = true;
    char* dst = out + done.written;
    __m512i bytes;
    std::size_t written = 48;
    if (invalid == 0) {
      const __m512i pairs = _mm512_maddubs_epi16(weights, digits);
      const __m512i groups = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
      bytes = _mm512_permutexvar_epi8(pack, groups);
    } else {
      if (const __mmask64 blanks = whitespaceIn(chars); blanks != 0) {
        // The groups after it are counted once the caller has left out the whitespace.
        count = static_cast<std::size_t>(__builtin_ctzll(blanks)) / 4 * 4;
        if (count == 0) return false;
        const __mmask64 before = _bzhi_u64(~0ull, static_cast<unsigned>(count));
        chars = _mm512_mask_mov_epi8(_mm512_set1_epi8(static_cast<char>(0x80)), before, chars);
        digits = _mm512_permutex2var_epi8(digitsLow, chars, digitsHigh);
        invalid = _mm512_movepi8_mask(_mm512_or_si512(chars, digits));
        exact = true;
        whole = false;
      }
      // Digits that may be -1, by the exact rules: each byte is the low eight bits of
      // floor((earlier * 64 + later) / 2^s), kept only when its later digit is not -1.
      digits = _mm512_mask_mov_epi8(digits, invalid, _mm512_set1_epi8(-1));
      const __m512i pairs = _mm512_maddubs_epi16(weights, digits);
      const __m512i middle = _mm512_maddubs_epi16(weights, _mm512_srli_epi32(digits, 8));  // d2*64+d3
      const __m512i all =
          _mm512_permutex2var_epi8(_mm512_srlv_epi16(pairs, shiftFirst), pick, _mm512_srli_epi16(middle, 2));
      // Bit 3g+k of `kept` is the validity of character 4g+k+1: the later digit of byte k.
      const __mmask64 kept = _pext_u64(~invalid, 0xEEEEEEEEEEEEEEEE);
      bytes = _mm512_maskz_compress_epi8(kept, all);
      written = static_cast<std::size_t>(_mm_popcnt_u64(kept));
    }
    if (exact)
      _mm512_mask_storeu_epi8(dst, _bzhi_u64(~0ull, static_cast<unsigned>(written)), bytes);
    else
      _mm512_storeu_si512(dst, bytes);
    done.read += count;
    done.written += written;
    return whole;
  };
  // Up to `end` with loads masked to the text and stores masked to the result; false where
  // whitespace stopped it.
  const auto decodeMaskedUpTo = [&](std::size_t end) {
    while (done.read < end) {
      const std::size_t count = end - done.read < 64 ? end - done.read : 64;
      const __m512i chars =
          _mm512_mask_loadu_epi8(_mm512_set1_epi8(static_cast<char>(0x80)),
                                 _bzhi_u64(~0ull, static_cast<unsigned>(count)), in + done.read);
      if (!decodeBlock(chars, count, true)) return false;
    }
    return true;
  };
  // Whole groups up to a 64-byte boundary of the output first (where whole groups reach it),
  // so that the stores of four blocks at a time below are aligned.
  const OutputPlan plan = planOutput(out, room, 64, 3);
  if (plan.head / 3 * 4 <= length && !decodeMaskedUpTo(plan.head / 3 * 4)) return done;
  // Four blocks of alphabet characters at a time, 256 characters to 192 bytes in three stores;
  // four blocks that hold anything else go one at a time.
  const __m512i packFirst = load(kPackFour<0>);
  const __m512i packSecond = load(kPackFour<1>);
  const __m512i packThird = load(kPackFour<2>);
  const __m512i merge = _mm512_set1_epi32(0x00011000);
  bool stopped = false;  // by whitespace
  while (!stopped && done.read + 256 <= length && done.written + 192 <= room) {
    const unsigned char* src = in + done.read;
    __m512i chars[4];
    __m512i digits[4];
    for (int b = 0; b < 4; ++b) {
      chars[b] = _mm512_loadu_si512(src + std::ptrdiff_t{64} * b);
      digits[b] = _mm512_permutex2var_epi8(digitsLow, chars[b], digitsHigh);
    }
    // 0xFE: the OR of all three inputs.
    const __m512i either = _mm512_or_si512(_mm512_ternarylogic_epi32(chars[0], digits[0], chars[1], 0xFE),
                                           _mm512_ternarylogic_epi32(digits[1], chars[2], digits[2], 0xFE));
    if (_mm512_movepi8_mask(_mm512_ternarylogic_epi32(either, chars[3], digits[3], 0xFE)) != 0) {
      // The room holds 192 bytes: the last of the four stores only its result.
      for (int b = 0; b < 4 && !stopped; ++b) stopped = !decodeBlock(chars[b], 64, b == 3);
      continue;
    }
    __m512i groups[4];
    for (int b = 0; b < 4; ++b)
      groups[b] = _mm512_madd_epi16(_mm512_maddubs_epi16(weights, digits[b]), merge);
    char* dst = out + done.written;
    const __m512i first = _mm512_permutex2var_epi8(groups[0], packFirst, groups[1]);
    const __m512i second = _mm512_permutex2var_epi8(groups[1], packSecond, groups[2]);
    const __m512i third = _mm512_permutex2var_epi8(groups[2], packThird, groups[3]);
    // A result larger than the caches goes around them to memory, from where the output is
    // still aligned (a block with other characters writes fewer bytes).
    if (plan.stream && reinterpret_cast<std::uintptr_t>(dst) % 64 == 0) {
      _mm512_stream_si512(reinterpret_cast<__m512i*>(dst), first);
      _mm512_stream_si512(reinterpret_cast<__m512i*>(dst + 64), second);
      _mm512_stream_si512(reinterpret_cast<__m512i*>(dst + 128), third);
    } else {
      _mm512_storeu_si512(dst, first);
      _mm512_storeu_si512(dst + 64, second);
      _mm512_storeu_si512(dst + 128, third);
    }
    done.read += 256;
    done.written += 192;
  }
  // Streaming stores are ordered before whatever follows them, in this thread or any other.
  if (plan.stream) _mm_sfence();
  if (stopped) return done;
  // A step reads 64 characters and writes 64 bytes (at most 48 of them the result), so it runs
  // only while that much room is left.
  while (done.read + 64 <= length && done.written + 64 <= room)
    if (!decodeBlock(_mm512_loadu_si512(in + done.read), 64, false)) return done;
  // The rest of the text.
  decodeMaskedUpTo(length);
  return done;
}

Progress dropWhitespaceBlocksAvx512Vbmi(const unsigned char* in, std::size_t length, unsigned char* out) {
  Progress done;
  // A step stores 64 bytes at `written`, which never passes `read`, so it stays within the
  // `length` bytes of `out`.
  for (; done.read + 64 <= length; done.read += 64) {
    const __m512i chars = _mm512_loadu_si512(in + done.read);
    const __mmask64 kept = ~whitespaceIn(chars);
    _mm512_storeu_si512(out + done.written, _mm512_maskz_compress_epi8(kept, chars));
    done.written += static_cast<std::size_t>(_mm_popcnt_u64(kept));
  }
  // The rest, with the load and the store masked to it.
  if (done.read < length) {
    const __mmask64 rest = _bzhi_u64(~0ull, static_cast<unsigned>(length - done.read));
    const __m512i chars = _mm512_maskz_loadu_epi8(rest, in + done.read);
    const __mmask64 kept = rest & ~whitespaceIn(chars);
    const auto count = static_cast<unsigned>(_mm_popcnt_u64(kept));
    _mm512_mask_storeu_epi8(out + done.written, _bzhi_u64(~0ull, count),
                            _mm512_maskz_compress_epi8(kept, chars));
    done.read = length;
    done.written += count;
  }
  return done;
}

}  // namespace codec
