#include <gtest/gtest.h>

#include <string>

#include "codec/base64.h"
#include "codec/oracle.h"

namespace {

using namespace std::string_literals;

struct DecodeCase {
  std::string encoded;
  std::string plain;
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, FollowsTheGroupRules) {
  EXPECT_EQ(codec::base64_decodeTest2(GetParam().encoded), GetParam().plain);
  EXPECT_EQ(oracle::decode(GetParam().encoded), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(PaddedAndUnpadded, Decode,
                         testing::Values(DecodeCase{"", ""}, DecodeCase{"Zm9v", "foo"},
                                         DecodeCase{"Zm9vYmFy", "foobar"}, DecodeCase{"Zm8=", "fo"},
                                         DecodeCase{"Zm8", "fo"}, DecodeCase{"Zg==", "f"},
                                         DecodeCase{"Zg", "f"}, DecodeCase{"Zm9vYg", "foob"},
                                         DecodeCase{"Zm9vYmE", "fooba"}, DecodeCase{"Zm9vYg==", "foob"}));

// Characters outside the alphabet keep their positions as digit value -1; bytes drawn from
// them are computed with floor division and the low eight bits kept.
INSTANTIATE_TEST_SUITE_P(
    OutsideTheAlphabet, Decode,
    testing::Values(DecodeCase{"Z", ""}, DecodeCase{"====", ""}, DecodeCase{"*m9v", "\xFEoo"},
                    DecodeCase{"Zm=v", "f\xEF"}, DecodeCase{"Zm9v\r\nZm9v", "foo\xF6\x66\xF6"},
                    DecodeCase{"Zg=a", "f\xDA"}, DecodeCase{"=A==", "\xFC"}, DecodeCase{"AA", "\0"s},
                    DecodeCase{"Zm9v Zm9v", "foo\xFD\x99\xBD"},
                    DecodeCase{"\xC1\xC1\xC1\xC1", ""} /* high bytes never alias letters */));

TEST(DecodeSingleCharacter, NeverGivesAByte) {
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(codec::base64_decodeTest2(std::string(1, static_cast<char>(code))), "") << code;
}

TEST(DecodeRoundTrip, EverySingleByteAndPairComesBack) {
  for (int a = 0; a < 256; ++a) {
    const std::string one(1, static_cast<char>(a));
    ASSERT_EQ(codec::base64_decodeTest2(codec::base64_encodetest2(one)), one) << a;
    for (int b = 0; b < 256; ++b) {
      const std::string two{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(codec::base64_decodeTest2(codec::base64_encodetest2(two)), two) << a << ' ' << b;
    }
  }
}

}  // namespace
