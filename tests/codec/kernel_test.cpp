// Every codec kernel, pinned in turn, against the scalar loops and the oracle. Lengths run
// past three blocks of the widest kernel, so each block loop meets every way of handing over
// to the scalar loops; characters outside the alphabet are put at every lane position.
// Inputs and outputs live in buffers of exactly the allowed size (codec/exact_size.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "codec/exact_size.h"
#include "codec/kernels.h"
#include "codec/oracle.h"
#include "codec/random_text.h"
#include "codec/simd_blocks.h"

namespace codec {
// Failure messages name the kernel.
void PrintTo(Kernel kernel, std::ostream* os) { *os << kernelName(kernel); }
}  // namespace codec

namespace {

using codec::Kernel;

// Three blocks of 64 characters, the widest any kernel takes, and the 1..63 after them.
constexpr std::size_t kLongest = 4 * 64;

using codec_test::decodeExactly;
using codec_test::encodeExactly;

// The result of `kernel` written where the output address is `misalignment` bytes past a
// 64-byte boundary. The bytes around the room the result may use are checked untouched.
std::string convertAt(Kernel kernel, bool encode, const std::string& text, std::size_t misalignment) {
  const std::vector<unsigned char> in(text.begin(), text.end());
  const std::size_t room = encode ? (4 * text.size() + 2) / 3 : (text.size() + 3) / 4 * 3;
  constexpr char kUntouched = '\x01';
  std::vector<char> buffer(room + 128, kUntouched);
  const auto base = reinterpret_cast<std::uintptr_t>(buffer.data());
  const std::size_t before = (misalignment + 64 - base % 64) % 64;
  char* out = buffer.data() + before;
  const std::size_t written = encode ? codec::encodeIntoWith(kernel, in.data(), in.size(), out)
                                     : codec::decodeIntoWith(kernel, in.data(), in.size(), out);
  EXPECT_LE(written, room);
  const auto untouched = [&](std::size_t from, std::size_t to) {
    return std::all_of(buffer.begin() + from, buffer.begin() + to, [](char c) { return c == kUntouched; });
  };
  EXPECT_TRUE(untouched(0, before)) << "wrote before the output, misalignment " << misalignment;
  EXPECT_TRUE(untouched(before + room, buffer.size()))
      << "wrote past the room, misalignment " << misalignment;
  return {out, written};
}

class EveryKernel : public testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    const auto& runnable = codec::availableKernels();
    if (std::find(runnable.begin(), runnable.end(), kernel()) == runnable.end())
      GTEST_SKIP() << "this CPU cannot run the " << codec::kernelName(kernel()) << " kernel";
  }

  Kernel kernel() const { return GetParam(); }
  std::mt19937 rng_{20261212};
};

TEST_P(EveryKernel, EncodesAndRoundTripsAtEveryLength) {
  for (std::size_t length = 0; length <= kLongest; ++length) {
    for (int round = 0; round < 3; ++round) {
      const std::string bytes = codec_test::randomBytes(rng_, length);
      const std::string encoded = encodeExactly(kernel(), bytes);
      ASSERT_EQ(encoded, oracle::encode(bytes)) << "length " << length;
      ASSERT_EQ(codec::encodeWith(kernel(), bytes), encoded) << "length " << length;
      ASSERT_EQ(decodeExactly(kernel(), encoded), bytes) << "length " << length;
    }
  }
}

// Outputs long enough that the block loops first write a few groups alone up to a 64-byte
// boundary, at every offset from one, and a result larger than the caches, which is streamed.
TEST_P(EveryKernel, EncodesAtEveryOutputAlignment) {
  for (const std::size_t length : {codec::kAlignOutputFrom / 4 * 3 + 3, std::size_t{3001}}) {
    const std::string bytes = codec_test::randomBytes(rng_, length);
    const std::string expected = oracle::encode(bytes);
    for (std::size_t misalignment = 0; misalignment < 64; ++misalignment)
      ASSERT_EQ(convertAt(kernel(), true, bytes, misalignment), expected) << "misalignment " << misalignment;
  }
  const std::string large = codec_test::randomBytes(rng_, codec::kStreamOutputFrom / 4 * 3 + 2);
  const std::string expected = encodeExactly(Kernel::Scalar, large);
  for (const std::size_t misalignment : {0, 16, 3})
    ASSERT_EQ(convertAt(kernel(), true, large, misalignment), expected) << "misalignment " << misalignment;
}

// The same for decoding: a few groups alone up to a 64-byte boundary where whole groups reach
// it, then four blocks at a time; alphabet text, text with other characters in some blocks
// (which go one block at a time), and whitespace, which leaves the blocks for the gathering.
TEST_P(EveryKernel, DecodesAtEveryOutputAlignment) {
  const std::string texts[] = {codec_test::randomText(rng_, 2000, 0), codec_test::randomText(rng_, 2003, 0),
                               codec_test::randomText(rng_, 2002, 1), codec_test::randomText(rng_, 1001, 20),
                               codec_test::withWhitespace(rng_, codec_test::randomText(rng_, 1500, 0), 1)};
  for (const std::string& text : texts) {
    const std::string expected = oracle::decode(text);
    for (std::size_t misalignment = 0; misalignment < 64; ++misalignment)
      ASSERT_EQ(convertAt(kernel(), false, text, misalignment), expected)
          << "misalignment " << misalignment << ", " << testing::PrintToString(text);
  }
  // A result larger than the caches, which is streamed where it stays aligned: a block with
  // another character moves the output off the boundary, and a line break sends the rest of
  // the text through the gathering.
  std::string large = codec_test::randomText(rng_, codec::kStreamOutputFrom / 3 * 4 + 1001, 0);
  large[5000] = '=';
  large[large.size() / 2] = '\n';
  const std::string expected = decodeExactly(Kernel::Scalar, large);
  for (const std::size_t misalignment : {0, 16, 5})
    ASSERT_EQ(convertAt(kernel(), false, large, misalignment), expected) << "misalignment " << misalignment;
  // The same text in lines goes through the gathering from start to end, in pieces cut so that
  // the streamed stores stay aligned from one piece to the next.
  std::string lines;
  for (std::size_t i = 0; i < large.size(); i += 76) lines += large.substr(i, 76) + "\r\n";
  const std::string linesExpected = decodeExactly(Kernel::Scalar, lines);
  for (const std::size_t misalignment : {0, 1, 2, 33})
    ASSERT_EQ(convertAt(kernel(), false, lines, misalignment), linesExpected)
        << "lines, misalignment " << misalignment;
}

// Alphabet characters only, but at every length, so also with a group of one character at the
// end and with low bits that an encoder would never set.
TEST_P(EveryKernel, DecodesAlphabetTextAtEveryLength) {
  for (std::size_t length = 0; length <= kLongest; ++length) {
    const std::string text = codec_test::randomText(rng_, length, 0);
    ASSERT_EQ(decodeExactly(kernel(), text), oracle::decode(text)) << testing::PrintToString(text);
    ASSERT_EQ(codec::decodeWith(kernel(), text), oracle::decode(text)) << testing::PrintToString(text);
  }
}

// Each of the 192 codes outside the alphabet, alone among alphabet characters, at every
// position of three blocks and the tail after them: whitespace is left out, any other code
// keeps its position.
TEST_P(EveryKernel, DecodesEveryOtherCodeAtEveryPosition) {
  const std::string base = codec_test::randomText(rng_, kLongest + 4, 0);
  for (int code = 0; code < 256; ++code) {
    const char ch = static_cast<char>(code);
    if (oracle::charToIndex(std::string(1, ch)) >= 0) continue;
    for (std::size_t pos = 0; pos < base.size(); ++pos) {
      std::string text = base;
      text[pos] = ch;
      ASSERT_EQ(decodeExactly(kernel(), text), oracle::decode(text)) << "code " << code << " at " << pos;
    }
  }
}

// From an odd character per block to nothing but them, where every byte formula meets -1.
TEST_P(EveryKernel, DecodesMixedTextLikeTheOracle) {
  for (const int othersPercent : {2, 10, 40, 80, 100}) {
    for (std::size_t length = 0; length <= kLongest; ++length) {
      const std::string text = codec_test::randomText(rng_, length, othersPercent);
      ASSERT_EQ(decodeExactly(kernel(), text), oracle::decode(text)) << testing::PrintToString(text);
    }
  }
}

// Whitespace from a rare blank to more than the rest, among alphabet text and among other
// codes; the long texts are gathered in several pieces, and their whitespace-free stretches
// between them decoded in place.
TEST_P(EveryKernel, LeavesOutWhitespaceLikeTheOracle) {
  for (const int whitespacePercent : {1, 10, 50, 90}) {
    for (const int othersPercent : {0, 10}) {
      for (std::size_t length = 0; length <= kLongest; ++length) {
        const std::string text = codec_test::withWhitespace(
            rng_, codec_test::randomText(rng_, length, othersPercent), whitespacePercent);
        ASSERT_EQ(decodeExactly(kernel(), text), oracle::decode(text)) << testing::PrintToString(text);
      }
      for (const std::size_t length : {9000, 9001, 9002, 9003}) {
        const std::string text = codec_test::withWhitespace(
            rng_, codec_test::randomText(rng_, length, othersPercent), whitespacePercent / 10);
        ASSERT_EQ(decodeExactly(kernel(), text), oracle::decode(text)) << "length " << length;
        ASSERT_EQ(codec::decodeWith(kernel(), text), oracle::decode(text)) << "length " << length;
      }
    }
  }
}

// Whitespace that comes and goes: long stretches without it between whitespace-rich parts,
// and a single blank or line break that shifts everything after it by one to three places.
TEST_P(EveryKernel, DecodesLongStretchesAroundWhitespaceLikeTheOracle) {
  const auto plain = [this](std::size_t length) { return codec_test::randomText(rng_, length, 0); };
  const auto rich = [&](std::size_t length) { return codec_test::withWhitespace(rng_, plain(length), 30); };
  const auto join = [](std::initializer_list<std::string> parts) {
    std::string joined;
    for (const std::string& part : parts) joined += part;
    return joined;
  };
  const std::string texts[] = {join({" ", plain(9001)}), join({plain(5000), "\n", plain(5001), " x"}),
                               join({"\r\n\t", plain(12000), "\n"}),
                               join({rich(3000), plain(9002), rich(3000), plain(10003)})};
  for (const std::string& text : texts)
    ASSERT_EQ(decodeExactly(kernel(), text), oracle::decode(text)) << "length " << text.size();
}

// Padded Base64 of random bytes laid out as e-mail (76 characters and CR LF), PEM files (64
// and LF) and the base64 tool (76 and LF) lay it out decodes to those bytes.
TEST_P(EveryKernel, DecodesLineBrokenBase64ToItsBytes) {
  struct Layout {
    std::size_t lineLength;
    std::string lineBreak;
  };
  const Layout layouts[] = {{76, "\r\n"}, {64, "\n"}, {76, "\n"}};
  for (const std::size_t size : {0, 1, 2, 56, 57, 58, 1500, 12000}) {
    const std::string bytes = codec_test::randomBytes(rng_, size);
    std::string padded = oracle::encode(bytes);
    padded.resize((padded.size() + 3) / 4 * 4, '=');
    for (const Layout& layout : layouts) {
      std::string text;
      for (std::size_t i = 0; i < padded.size(); i += layout.lineLength)
        text += padded.substr(i, layout.lineLength) + layout.lineBreak;
      ASSERT_EQ(decodeExactly(kernel(), text), bytes) << size << " bytes, lines of " << layout.lineLength;
      ASSERT_EQ(codec::decodeWith(kernel(), text), bytes) << size << " bytes, lines of " << layout.lineLength;
    }
  }
}

// One run of whitespace at every place of the first blocks, one to five long, alone or with
// another run, or another code, a few places after it.
TEST_P(EveryKernel, DecodesAroundOneRunOfWhitespaceAtEveryPlace) {
  const std::string plain = codec_test::randomText(rng_, 200, 0);
  for (std::size_t at = 0; at < 70; ++at) {
    for (std::size_t run = 1; run <= 5; ++run) {
      for (const char* after : {"", " ", "\n\n", "*", "="}) {
        for (const std::size_t gap : {1, 3, 29, 33}) {
          std::string text = plain;
          text.insert(at, std::string(run, "\n \r\t"[run % 4]));
          if (*after != '\0') text.insert(at + run + gap, after);
          ASSERT_EQ(decodeExactly(kernel(), text), oracle::decode(text))
              << "run of " << run << " at " << at << ", then " << testing::PrintToString(after) << " after "
              << gap;
        }
      }
    }
  }
}

// Lines, cut anywhere into two pieces (inside a line, inside a line break, just before one), as
// b64ed-cli reads a stream: the pieces give the bytes of the whole, on every kernel.
TEST_P(EveryKernel, DecodesLinesInPiecesCutAnywhere) {
  const std::string bytes = codec_test::randomBytes(rng_, 700);
  const std::string encoded = oracle::encode(bytes);
  for (const auto& [lineLength, lineBreak] :
       {std::pair<std::size_t, std::string>{76, "\r\n"}, {64, "\n"}, {77, " "}, {33, "\n"}}) {
    std::string text;
    for (std::size_t i = 0; i < encoded.size(); i += lineLength)
      text += encoded.substr(i, lineLength) + lineBreak;
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      std::string first(codec::decodedSizeBound(cut), '\0');
      char rest[3];
      const codec::DecodedPiece piece = codec::decodePieceWith(
          kernel(), reinterpret_cast<const unsigned char*>(text.data()), cut, first.data(), rest);
      first.resize(piece.written);
      ASSERT_EQ(first + decodeExactly(kernel(), std::string(rest, piece.restLength) + text.substr(cut)),
                bytes)
          << "lines of " << lineLength << ", cut at " << cut;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, EveryKernel,
                         testing::Values(Kernel::Scalar, Kernel::Avx2, Kernel::Avx512Vbmi),
                         [](const testing::TestParamInfo<Kernel>& param) {
                           return std::string(codec::kernelName(param.param));
                         });

// Says in the test log which kernels this machine could run and which one the codec uses.
TEST(CodecKernels, ScalarIsAlwaysThereAndTheChosenKernelRunsHere) {
  const auto& runnable = codec::availableKernels();
  std::cout << "codec kernels this CPU runs:";
  for (const Kernel kernel : runnable) std::cout << ' ' << codec::kernelName(kernel);
  std::cout << "; the codec uses " << codec::kernelName(codec::bestKernel()) << '\n';

  ASSERT_FALSE(runnable.empty());
  EXPECT_EQ(runnable.front(), Kernel::Scalar);
  EXPECT_NE(std::find(runnable.begin(), runnable.end(), codec::bestKernel()), runnable.end());
}

}  // namespace
