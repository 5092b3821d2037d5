#include <gtest/gtest.h>

#include <string>

#include "codec/base64.h"
#include "codec/into_buffer.h"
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
                    DecodeCase{"Zm=v", "f\xEF"}, DecodeCase{"Zg=a", "f\xDA"}, DecodeCase{"=A==", "\xFC"},
                    DecodeCase{"AA", "\0"s}, DecodeCase{"\0Zm9v"s, "\xFD\x99\xBD"},
                    DecodeCase{"\xC1\xC1\xC1\xC1", ""} /* high bytes never alias letters */,
                    // Codes that look like blanks but are not the six left out: no-break space,
                    // next line, and a tab with the top bit set.
                    DecodeCase{"\xA0Zm9v", "\xFD\x99\xBD"}, DecodeCase{"\x85Zm9v", "\xFD\x99\xBD"},
                    DecodeCase{"\x89Zm9v", "\xFD\x99\xBD"}));

// Space, tab, line feed, vertical tab, form feed and carriage return are left out before
// the rest is grouped, wherever they stand.
INSTANTIATE_TEST_SUITE_P(Whitespace, Decode,
                         testing::Values(DecodeCase{"Zm9v\r\nZm9v", "foofoo"},
                                         DecodeCase{"Zm8=\nZm8=", "fofo"}, DecodeCase{" Zm9v", "foo"},
                                         DecodeCase{"Zm9v\n", "foo"}, DecodeCase{"Zm9v Zm9v", "foofoo"},
                                         DecodeCase{"Z\tm\v9\fv\r\n ", "foo"}, DecodeCase{" \t\n\v\f\r", ""},
                                         DecodeCase{"Zm\n8", "fo"}, DecodeCase{"Z\r\ng", "f"},
                                         DecodeCase{"Zm\n=v", "f\xEF"}, DecodeCase{"*\nm9v", "\xFEoo"},
                                         DecodeCase{"Zm9\n\n\nvYg", "foob"},
                                         DecodeCase{"Zm9vYmFy\r\nZm9vYg==\r\n", "foobarfoob"},
                                         DecodeCase{"Zm8 \r\n\t\v\f", "fo"}, DecodeCase{"Zg==\n\n", "f"}));

// A text decoded in two pieces, cut anywhere, gives the bytes of the whole text: the
// characters of the group that the cut splits are carried over to the second piece.
TEST(DecodeInPieces, EveryCutGivesTheBytesOfTheWholeText) {
  for (const std::string text : {"Zm9v\r\nZm9v", "Zm8=\nZm8=", " Zm9v", "Z m 9 v Y g", "Zm9vYmFy\r\n",
                                 "*m9v\n=v\tZg", "Zm=v  \n\nZ", "   \n", "Zm9vYmFyZm9vYmFy\n"}) {
    const std::string whole = codec::base64_decodeTest2(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      std::string first(codec::decodedSizeBound(cut), '\0');
      char rest[3];
      const codec::DecodedPiece piece = codec::decodePieceInto(
          reinterpret_cast<const unsigned char*>(text.data()), cut, first.data(), rest);
      ASSERT_LE(piece.restLength, 3U);
      first.resize(piece.written);
      const std::string second = std::string(rest, piece.restLength) + text.substr(cut);
      EXPECT_EQ(first + codec::base64_decodeTest2(second), whole)
          << testing::PrintToString(text) << " cut at " << cut;
    }
  }
}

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
