// The fast codec against the plain transcription of its rules, on random texts that mix
// alphabet characters with whitespace, which the decoder leaves out, and with everything it
// must treat as digit value -1.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "codec/base64.h"
#include "codec/oracle.h"
#include "codec/random_text.h"

namespace {

TEST(Differential, FastCodecMatchesTheOracle) {
  std::mt19937 rng(20261212);
  for (std::size_t length = 0; length <= 300; ++length) {
    for (int round = 0; round < 20; ++round) {
      const std::string text =
          codec_test::withWhitespace(rng, codec_test::randomText(rng, length), 5 * round);
      const std::string encoded = codec::base64_encodetest2(text);
      ASSERT_EQ(encoded, oracle::encode(text)) << testing::PrintToString(text);
      ASSERT_EQ(codec::base64_decodeTest2(text), oracle::decode(text)) << testing::PrintToString(text);
      ASSERT_EQ(codec::base64_decodeTest2(encoded), text) << testing::PrintToString(text);
    }
  }
}

}  // namespace
