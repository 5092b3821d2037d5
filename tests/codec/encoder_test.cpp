/*
 * Tests base64_encodetest2 and the oracle's encode on fixed cases, then the encoder alone on every
 * single byte and on lengths 0..64. The output is standard Base64 with the trailing '=' padding
 * left off, so a final group of one byte gives two digits and a final group of two bytes gives
 * three. Zero, CR, LF and high bytes are encoded like any other byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "codec/base64.h"
#include "codec/oracle.h"

namespace {

struct EncodeCase {
  std::string plain;
  std::string encoded;
};

class Encode : public testing::TestWithParam<EncodeCase> {};

TEST_P(Encode, GivesUnpaddedBase64) {
  EXPECT_EQ(codec::base64_encodetest2(GetParam().plain), GetParam().encoded);
  EXPECT_EQ(oracle::encode(GetParam().plain), GetParam().encoded);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(Rfc4648WithoutPadding, Encode,
                         testing::Values(EncodeCase{"", ""}, EncodeCase{"f", "Zg"}, EncodeCase{"fo", "Zm8"},
                                         EncodeCase{"foo", "Zm9v"}, EncodeCase{"foob", "Zm9vYg"},
                                         EncodeCase{"fooba", "Zm9vYmE"}, EncodeCase{"foobar", "Zm9vYmFy"}));

INSTANTIATE_TEST_SUITE_P(EveryCharacterIsEncoded, Encode,
                         testing::Values(EncodeCase{"a\r\nb", "YQ0KYg"}, EncodeCase{"\0\0\0"s, "AAAA"},
                                         EncodeCase{"\xFF\xFF\xFF", "////"},
                                         EncodeCase{"\xFB\xEF\xBE", "++++"}, EncodeCase{"\0"s, "AA"},
                                         EncodeCase{"\xFF", "/w"}, EncodeCase{"\xFF\xFF", "//8"}));

// Standard Base64 of one byte is two digits and "==": the encoder writes the two digits.
TEST(EncodeSingleByte, EveryCodeGivesTwoAlphabetDigits) {
  const std::string alphabet = oracle::kAlphabet;
  for (int code = 0; code < 256; ++code) {
    // The first digit is the top six bits and the second the low two bits shifted up. For 0xFF,
    // code >> 2 is 63, which is '/', and 3 << 4 is 48, which is 'w', giving "/w" as in the table
    // above.
    const std::string expected{alphabet[static_cast<std::size_t>(code >> 2)],
                               alphabet[static_cast<std::size_t>((code & 3) << 4)]};
    EXPECT_EQ(codec::base64_encodetest2(std::string(1, static_cast<char>(code))), expected) << code;
  }
}

TEST(EncodeLength, IsCeilingOfFourThirds) {
  for (std::size_t length = 0; length <= 64; ++length) {
    // 0x9D has its top bit set, so every length also runs a high byte through the encoder.
    const std::string encoded = codec::base64_encodetest2(std::string(length, '\x9D'));
    // (4n + 2) / 3 is the ceiling of 4n/3; for n = 4 it is 18 / 3 = 6, the length of "Zm9vYg".
    EXPECT_EQ(encoded.size(), (4 * length + 2) / 3) << length;
    EXPECT_EQ(encoded.find_first_not_of(oracle::kAlphabet), std::string::npos) << length;
  }
}

}  // namespace
