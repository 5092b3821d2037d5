// The fast codec against the plain transcription of its rules, on random texts that mix
// alphabet characters with everything the decoder must treat as digit value -1.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "codec/base64.h"
#include "codec/oracle.h"

namespace {

std::string randomText(std::mt19937& rng, std::size_t length) {
  static const std::string kOthers = std::string("= \t\r\n-_*.\0", 11) + "\x80\x9D\xA0\xC1\xFF";
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> any(0, 255);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    const int k = kind(rng);
    if (k < 6)
      text += oracle::kAlphabet[static_cast<std::size_t>(any(rng)) % 64];
    else if (k < 9)
      text += kOthers[static_cast<std::size_t>(any(rng)) % kOthers.size()];
    else
      text += static_cast<char>(any(rng));
  }
  return text;
}

TEST(Differential, FastCodecMatchesTheOracle) {
  std::mt19937 rng(20261212);
  for (std::size_t length = 0; length <= 300; ++length) {
    for (int round = 0; round < 20; ++round) {
      const std::string text = randomText(rng, length);
      const std::string encoded = codec::base64_encodetest2(text);
      ASSERT_EQ(encoded, oracle::encode(text)) << testing::PrintToString(text);
      ASSERT_EQ(codec::base64_decodeTest2(text), oracle::decode(text)) << testing::PrintToString(text);
      ASSERT_EQ(codec::base64_decodeTest2(encoded), text) << testing::PrintToString(text);
    }
  }
}

}  // namespace
