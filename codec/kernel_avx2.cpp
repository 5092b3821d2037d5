// The AVX2 block loops: 24 bytes to 32 characters, 32 characters to up to 24 bytes.
//
// This file is compiled with -mavx2. Everything in it stays in an anonymous namespace and uses
// plain arrays at run time, so that no inline function shared with other files is emitted
// here with AVX2 instructions in it.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/alphabet.h"
#include "codec/simd_blocks.h"

namespace codec {
namespace {

// ---- Digits to characters ----
// The alphabet is four runs of consecutive codes, so a digit becomes its character by adding
// the offset of its run. classOfDigit names the run with one saturating subtraction, one
// comparison and one subtraction: 0 for the capitals, 1 for the small letters, 2..13 for
// digits 52..63 each.
constexpr int classOfDigit(int digit) { return digit < 26 ? 0 : (digit > 51 ? digit - 50 : 1); }

struct OffsetTable {
  std::int8_t offset[16];
};

constexpr OffsetTable kOffsetOfClass = [] {
  OffsetTable table{};
  for (int digit = 0; digit < 64; ++digit)
    table.offset[classOfDigit(digit)] =
        static_cast<std::int8_t>(kAlphabet[static_cast<std::size_t>(digit)] - digit);
  return table;
}();

static_assert(
    [] {
      for (int digit = 0; digit < 64; ++digit)
        if (digit + kOffsetOfClass.offset[classOfDigit(digit)] != kAlphabet[static_cast<std::size_t>(digit)])
          return false;
      return true;
    }(),
    "every digit of a class must share its offset");

// The 16 entries of `table` in both halves. Spelled out entry by entry, so that the compiler
// folds a table known at compile time into a constant of the program instead of copying it.
__m256i loadTable16(const std::int8_t (&t)[16]) {
  return _mm256_setr_epi8(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12],
                          t[13], t[14], t[15], t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9],
                          t[10], t[11], t[12], t[13], t[14], t[15]);
}

__m256i charactersOf(__m256i digits) {
  // The comparison gives -1 for digits above 25.
  const __m256i classes = _mm256_sub_epi8(_mm256_subs_epu8(digits, _mm256_set1_epi8(51)),
                                          _mm256_cmpgt_epi8(digits, _mm256_set1_epi8(25)));
  return _mm256_add_epi8(digits, _mm256_shuffle_epi8(loadTable16(kOffsetOfClass.offset), classes));
}

// Eight groups of three bytes split into their 32 digits. `bytes` holds the first four groups
// at bytes `lowAt`..`lowAt` + 11 of its low half and the next four at bytes 0..11 of its high half.
template <int lowAt>
__m256i digitsOf(__m256i bytes) {
  // Each 32-bit lane gets the bytes b1 b0 b2 b1 of its group, little-endian: the four digits
  // then lie at bits 10-15, 4-9, 22-27 and 16-21.
  constexpr char k = lowAt;
  const __m256i lanes =
      _mm256_shuffle_epi8(bytes, _mm256_setr_epi8(k + 1, k, k + 2, k + 1, k + 4, k + 3, k + 5, k + 4, k + 7,
                                                  k + 6, k + 8, k + 7, k + 10, k + 9, k + 11, k + 10,  //
                                                  1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
  // Shifting each 16-bit half by a multiply moves the four digits to bytes 0, 1, 2 and 3.
  const __m256i first_third = _mm256_mulhi_epu16(_mm256_and_si256(lanes, _mm256_set1_epi32(0x0FC0FC00)),
                                                 _mm256_set1_epi32(0x04000040));
  const __m256i second_fourth = _mm256_mullo_epi16(_mm256_and_si256(lanes, _mm256_set1_epi32(0x003F03F0)),
                                                   _mm256_set1_epi32(0x01000010));
  return _mm256_or_si256(first_third, second_fourth);
}

// The 24 bytes at `in` (28 readable), their halves loaded apart.
__m256i digitsOf(const unsigned char* in) {
  return digitsOf<0>(
      _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + 12), reinterpret_cast<const __m128i*>(in)));
}

// The 24 bytes at `in` when the four before them and the four after them are readable too:
// one load from `in` - 4 puts the second four groups at the start of the high half.
__m256i digitsAfterFour(const unsigned char* in) {
  return digitsOf<4>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in - 4)));
}

// ---- Characters to digits ----
// A character is in the alphabet when no bit is shared by the entries of its low and its high
// nibble in kNibbles: each distinct set of invalid low nibbles under one high nibble gets a bit.
struct NibbleTables {
  std::int8_t low[16];
  std::int8_t high[16];
  int classes;
};

constexpr NibbleTables kNibbles = [] {
  NibbleTables tables{};
  unsigned invalidSets[16] = {};
  for (int high = 0; high < 16; ++high) {
    unsigned invalid = 0;
    for (int low = 0; low < 16; ++low)
      if (kDigitOf[static_cast<std::size_t>(high) * 16 + static_cast<std::size_t>(low)] < 0)
        invalid |= 1u << low;
    if (invalid == 0) continue;
    int bit = 0;
    while (bit < tables.classes && invalidSets[bit] != invalid) ++bit;
    if (bit == tables.classes) invalidSets[tables.classes++] = invalid;
    tables.high[high] = static_cast<std::int8_t>(tables.high[high] | 1 << bit);
    for (int low = 0; low < 16; ++low)
      if (invalid >> low & 1) tables.low[low] = static_cast<std::int8_t>(tables.low[low] | 1 << bit);
  }
  return tables;
}();
static_assert(kNibbles.classes <= 8, "the classes must fit the eight bits of a byte");

// The digit of an alphabet character is its code plus an offset that depends on its high
// nibble alone, except for '/', which shares its high nibble with '+' and takes the slot of
// the nibble below (which holds no alphabet character).
constexpr std::uint8_t kSlash = '/';

struct RollTable {
  std::int8_t offset[16];
};

constexpr int rollSlot(int code) { return (code >> 4) - (code == kSlash ? 1 : 0); }

constexpr RollTable kRoll = [] {
  RollTable table{};
  for (int code = 0; code < 256; ++code) {
    const int digit = kDigitOf[static_cast<std::size_t>(code)];
    if (digit >= 0) table.offset[rollSlot(code)] = static_cast<std::int8_t>(digit - code);
  }
  return table;
}();

// The vector code below, written out for one character, must give kDigitOf for every code.
static_assert(
    [] {
      for (int code = 0; code < 256; ++code) {
        const bool valid = (kNibbles.low[code & 15] & kNibbles.high[code >> 4]) == 0;
        const int digit = valid ? static_cast<std::int8_t>(code + kRoll.offset[rollSlot(code)]) : -1;
        if (digit != kDigitOf[static_cast<std::size_t>(code)]) return false;
      }
      return true;
    }(),
    "the nibble tables must agree with the alphabet");

// Tables that gather the bytes to keep of eight, picked by eight bits: shuffle[bits] holds the
// indices of the kept bytes, in order, and count[bits] how many there are.
struct CompactTable {
  std::uint64_t shuffle[256];
  std::uint8_t count[256];
};

// `keeps(bits, source)`: whether byte `source` (0..7) is kept under `bits`.
template <class Keeps>
constexpr CompactTable compactTable(Keeps keeps) {
  CompactTable table{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    // Unused indices have the top bit set (which zeroes a byte) and stay so with 8 added.
    std::uint64_t shuffle = 0x8080808080808080;
    unsigned count = 0;
    for (unsigned source = 0; source < 8; ++source) {
      if (!keeps(bits, source)) continue;
      shuffle &= ~(std::uint64_t{0xFF} << 8 * count);
      shuffle |= std::uint64_t{source} << 8 * count;
      ++count;
    }
    table.shuffle[bits] = shuffle;
    table.count[bits] = static_cast<std::uint8_t>(count);
  }
  return table;
}

// For two groups whose eight characters have the validity bits `valid`, the bytes to keep of
// [b1 b2 b3 x b1 b2 b3 x]: the k-th byte of a group is kept when its (k+1)-th character is a
// digit.
constexpr CompactTable kCompact = compactTable(
    [](unsigned valid, unsigned source) { return source % 4 != 3 && (valid >> (source + 1) & 1); });

// The bytes whose bit is set.
constexpr CompactTable kKeepSet =
    compactTable([](unsigned keep, unsigned source) { return (keep >> source & 1) != 0; });

// Stores, one after another from dst, the bytes that `table` keeps of each 8-byte quarter of
// `bytes` under the quarter's eight bits of `bits`; writes within the 32 bytes at dst and
// returns how many of them it kept.
std::size_t storeKept(__m256i bytes, const CompactTable& table, unsigned bits, char* dst) {
  const unsigned b0 = bits & 0xFF;
  const unsigned b1 = bits >> 8 & 0xFF;
  const unsigned b2 = bits >> 16 & 0xFF;
  const unsigned b3 = bits >> 24;
  // Each quarter's indices loaded straight into its place; the second and fourth quarters
  // pick from the upper half of their 128-bit lane.
  const auto pair = [&](unsigned first, unsigned second) {
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table.shuffle + first));
    return _mm_unpacklo_epi64(low, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table.shuffle + second)));
  };
  const __m256i shuffle = _mm256_add_epi8(_mm256_setr_m128i(pair(b0, b1), pair(b2, b3)),
                                          _mm256_setr_epi64x(0, 0x0808080808080808, 0, 0x0808080808080808));
  const __m256i kept = _mm256_shuffle_epi8(bytes, shuffle);
  const __m128i low = _mm256_castsi256_si128(kept);
  const __m128i high = _mm256_extracti128_si256(kept, 1);

  char* out = dst;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), low);
  out += table.count[b0];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(low, low));
  out += table.count[b1];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), high);
  out += table.count[b2];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(high, high));
  out += table.count[b3];
  return static_cast<std::size_t>(out - dst);
}

struct Digits {
  __m256i values;   // the digit of each character; garbage where it is not in the alphabet
  __m256i invalid;  // not zero where the character is not in the alphabet
};

Digits lookUp(__m256i chars) {
  const __m256i lowNibbles = _mm256_and_si256(chars, _mm256_set1_epi8(0x0F));
  const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi32(chars, 4), _mm256_set1_epi8(0x0F));
  const __m256i shared = _mm256_and_si256(_mm256_shuffle_epi8(loadTable16(kNibbles.low), lowNibbles),
                                          _mm256_shuffle_epi8(loadTable16(kNibbles.high), highNibbles));
  const __m256i isSlash = _mm256_cmpeq_epi8(chars, _mm256_set1_epi8(static_cast<char>(kSlash)));
  const __m256i offsets =
      _mm256_shuffle_epi8(loadTable16(kRoll.offset), _mm256_add_epi8(highNibbles, isSlash));
  return {_mm256_add_epi8(chars, offsets), shared};
}

// d1*64+d2 and d3*64+d4 in the 16-bit halves of each group's lane, for digits -1..63.
__m256i pairsOf(__m256i digits) { return _mm256_maddubs_epi16(_mm256_set1_epi16(0x0140), digits); }

// Eight groups of valid digits to 24 bytes at dst; writes 28.
void storeWholeGroups(__m256i digits, char* dst) {
  const __m256i groups = _mm256_madd_epi16(pairsOf(digits), _mm256_set1_epi32(0x00011000));
  const __m256i packed =
      _mm256_shuffle_epi8(groups, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                                   2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
  // Each half holds 12 bytes of the result: two 16-byte stores, the second over the first's
  // last four bytes.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(packed));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 12), _mm256_extracti128_si256(packed, 1));
}

// Eight groups of digits that may be -1, by the exact rules: each byte is the low eight bits
// of floor((earlier * 64 + later) / 2^s) and is kept only when its later digit is not -1.
// Writes within the 32 bytes at dst; returns how many of them are the result.
std::size_t storeGroupsExactly(__m256i digits, unsigned valid, char* dst) {
  const __m256i pairs = pairsOf(digits);
  const __m256i middle = pairsOf(_mm256_srli_epi32(digits, 8));  // d2*64+d3 in the low half
  // Lane bytes b1 b2 b3 x: (d1*64+d2) >> 4, (d2*64+d3) >> 2, d3*64+d4.
  const __m256i firstThird = _mm256_blend_epi16(_mm256_srli_epi16(pairs, 4), pairs, 0xAA);
  const __m256i bytes =
      _mm256_blendv_epi8(firstThird, _mm256_slli_epi16(middle, 6), _mm256_set1_epi32(0x0000FF00));

  return storeKept(bytes, kCompact, valid, dst);
}

// Each whitespace code at the entry of its low nibble, and a code that has no whitespace
// code there: a character is whitespace exactly when the entry of its low nibble is itself.
struct WhitespaceTable {
  std::int8_t byLowNibble[16];
};

constexpr WhitespaceTable kWhitespaceByNibble = [] {
  WhitespaceTable table{};
  for (int low = 0; low < 16; ++low) table.byLowNibble[low] = static_cast<std::int8_t>(low == 0 ? 1 : 0);
  for (int code = 0; code < 128; ++code)
    if (isWhitespace(static_cast<unsigned char>(code)))
      table.byLowNibble[code & 15] = static_cast<std::int8_t>(code);
  return table;
}();

static_assert(
    [] {
      for (int code = 0; code < 256; ++code) {
        // The shuffle gives 0 for codes with the top bit set, which no such code equals.
        const int entry = code >= 128 ? 0 : kWhitespaceByNibble.byLowNibble[code & 15];
        if ((entry == code) != isWhitespace(static_cast<unsigned char>(code))) return false;
      }
      return true;
    }(),
    "each low nibble must hold at most one whitespace code");

// 0xFF where a character is whitespace.
__m256i whitespaceIn(__m256i chars) {
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(loadTable16(kWhitespaceByNibble.byLowNibble), chars), chars);
}

}  // namespace

Progress encodeBlocksAvx2(const unsigned char* in, std::size_t length, char* out) {
  Progress done;
  // The `count` (at most 24) bytes at `in + read` to their characters at `out + written`,
  // through copies on the stack, so that nothing outside either is read or written. A final
  // group of one or two bytes gets the two or three characters drawn from it, with the missing
  // bytes read as 0.
  const auto encodeThroughStack = [&](std::size_t count) {
    alignas(32) unsigned char bytes[28] = {};
    alignas(32) char characters[32];
    std::memcpy(bytes, in + done.read, count);
    _mm256_store_si256(reinterpret_cast<__m256i*>(characters), charactersOf(digitsOf(bytes)));
    const std::size_t written = count / 3 * 4 + (count % 3 == 0 ? 0 : count % 3 + 1);
    std::memcpy(out + done.written, characters, written);
    done.read += count;
    done.written += written;
  };

  // Whole groups up to the next 32-byte boundary of the output first (possible when the output
  // starts on a multiple of four), so that no store below splits a cache line.
  const OutputPlan plan = planOutput(out, length / 3 * 4, 32, 4);
  if (plan.head != 0) encodeThroughStack(plan.head / 4 * 3);

  // Each step reads 32 bytes (four before its block and four after it) and writes 32. A result
  // larger than the caches goes around them to memory.
  if (done.read < 4 && done.read + 28 <= length) {
    // The steps below load from four bytes before their block.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done.written),
                        charactersOf(digitsOf(in + done.read)));
    done.read += 24;
    done.written += 32;
  }
  // Four steps at a time, then one at a time; `store` writes 32 characters to an address of
  // the output.
  constexpr std::size_t kSteps = 4;
  const auto encodeSteps = [&](auto store) {
    for (; done.read + kSteps * 24 + 4 <= length; done.read += kSteps * 24, done.written += kSteps * 32)
      for (std::size_t step = 0; step < kSteps; ++step)
        store(out + done.written + 32 * step, charactersOf(digitsAfterFour(in + done.read + 24 * step)));
    for (; done.read + 28 <= length; done.read += 24, done.written += 32)
      store(out + done.written, charactersOf(digitsAfterFour(in + done.read)));
  };
  if (done.read >= 4 && plan.stream) {
    encodeSteps([](char* dst, __m256i characters) {
      _mm256_stream_si256(reinterpret_cast<__m256i*>(dst), characters);
    });
    _mm_sfence();
  } else if (done.read >= 4) {
    encodeSteps([](char* dst, __m256i characters) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), characters);
    });
  }
  // The end: at most 27 bytes.
  while (done.read < length) encodeThroughStack(length - done.read < 24 ? length - done.read : 24);
  return done;
}

Progress decodeBlocksAvx2(const unsigned char* in, std::size_t length, char* out, std::size_t room) {
  Progress done;
  // Decodes the 32 characters `chars` to `dst`, writing 32 bytes, and returns how many of them
  // are the result, or kHoldsWhitespace, decoding nothing.
  constexpr std::size_t kHoldsWhitespace = ~std::size_t{0};
  const auto decodeBlock = [](__m256i chars, char* dst) {
    const Digits digits = lookUp(chars);
    if (_mm256_testz_si256(digits.invalid, digits.invalid)) {
      storeWholeGroups(digits.values, dst);
      return std::size_t{24};
    }
    if (_mm256_movemask_epi8(whitespaceIn(chars)) != 0) return kHoldsWhitespace;
    const __m256i valid = _mm256_cmpeq_epi8(digits.invalid, _mm256_setzero_si256());
    return storeGroupsExactly(_mm256_blendv_epi8(_mm256_set1_epi8(-1), digits.values, valid),
                              static_cast<unsigned>(_mm256_movemask_epi8(valid)), dst);
  };
  // Two blocks of alphabet characters at a time, one test for both; two blocks that hold
  // anything else go one at a time.
  while (done.read + 64 <= length && done.written + 64 <= room) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done.read));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done.read + 32));
    const Digits firstDigits = lookUp(first);
    const Digits secondDigits = lookUp(second);
    const __m256i invalid = _mm256_or_si256(firstDigits.invalid, secondDigits.invalid);
    if (!_mm256_testz_si256(invalid, invalid)) break;
    storeWholeGroups(firstDigits.values, out + done.written);
    storeWholeGroups(secondDigits.values, out + done.written + 24);
    done.read += 64;
    done.written += 48;
  }
  // A step reads 32 characters and writes at most 32 bytes, so it runs only while that much
  // room is left.
  for (; done.read + 32 <= length && done.written + 32 <= room; done.read += 32) {
    const std::size_t written =
        decodeBlock(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done.read)), out + done.written);
    if (written == kHoldsWhitespace) return done;
    done.written += written;
  }
  // The rest of the text through copies on the stack; lanes past its end hold a code outside
  // the alphabet, so a final group of two or three characters decodes as the end of the text.
  while (done.read < length) {
    const std::size_t count = length - done.read < 32 ? length - done.read : 32;
    alignas(32) unsigned char chars[32];
    alignas(32) char bytes[32];
    std::memset(chars, 0x80, sizeof chars);
    std::memcpy(chars, in + done.read, count);
    const std::size_t written =
        decodeBlock(_mm256_load_si256(reinterpret_cast<const __m256i*>(chars)), bytes);
    if (written == kHoldsWhitespace) break;
    std::memcpy(out + done.written, bytes, written);
    done.read += count;
    done.written += written;
  }
  return done;
}

Progress dropWhitespaceBlocksAvx2(const unsigned char* in, std::size_t length, unsigned char* out) {
  Progress done;
  // A block of 64 characters at `src`, with the 64 after it readable too, is stored whole and
  // its blanks are then written over by copies of the characters after them, taken from the
  // text again: a copy reads and writes 64 bytes, reaching at most 63 bytes past the block's
  // kept characters, which the next block's stores overwrite.
  const auto copy64 = [](const unsigned char* from, unsigned char* to) {
    for (std::size_t half = 0; half < 64; half += 32)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + half),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + half)));
  };
  const auto dropBlock = [&](const unsigned char* src) {
    unsigned char* dst = out + done.written;
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32));
    const auto firstBlanks = static_cast<std::uint32_t>(_mm256_movemask_epi8(whitespaceIn(first)));
    const auto secondBlanks = static_cast<std::uint32_t>(_mm256_movemask_epi8(whitespaceIn(second)));
    std::uint64_t blanks = std::uint64_t{secondBlanks} << 32 | firstBlanks;
    const auto count = static_cast<std::size_t>(_mm_popcnt_u64(blanks));
    // Where the blanks are one run (a line break) or none, the same single copy serves both
    // without a branch between them: with none it copies the block's last character onto
    // itself (and garbage after it).
    const auto at = static_cast<std::size_t>(__builtin_ctzll(blanks | std::uint64_t{1} << 63));
    const std::uint64_t fromRun = blanks >> at;
    if ((fromRun & (fromRun + 1)) == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), first);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), second);
      copy64(src + at + count, dst + at);
    } else if (count <= 4) {
      // A few runs: one copy for each blank, one place further back for each blank before it.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), first);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), second);
      for (std::size_t before = 0; blanks != 0; blanks &= blanks - 1, ++before) {
        const auto blank = static_cast<std::size_t>(__builtin_ctzll(blanks));
        copy64(src + blank + 1, dst + blank - before);
      }
    } else {
      // More blanks than a few copies are worth go through the shuffle tables.
      const std::size_t kept = storeKept(first, kKeepSet, ~firstBlanks, reinterpret_cast<char*>(dst));
      storeKept(second, kKeepSet, ~secondBlanks, reinterpret_cast<char*>(dst + kept));
    }
    done.read += 64;
    done.written += 64 - count;
  };
  while (done.read + 128 <= length) dropBlock(in + done.read);
  // The last whole block reads on from a copy.
  if (done.read + 64 <= length) {
    alignas(32) unsigned char copy[128] = {};
    std::memcpy(copy, in + done.read, length - done.read);
    dropBlock(copy);
  }
  // The rest of the text, less than 64 characters: a step writes within the 32 bytes at
  // `written`, which never passes `read`.
  for (; done.read + 32 <= length; done.read += 32) {
    const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done.read));
    const auto blanks = static_cast<unsigned>(_mm256_movemask_epi8(whitespaceIn(chars)));
    done.written += storeKept(chars, kKeepSet, ~blanks, reinterpret_cast<char*>(out + done.written));
  }
  return done;
}

}  // namespace codec
