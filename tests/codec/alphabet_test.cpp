/*
 * Tests the two alphabet lookups of codec against fixed tables, against the oracle for all 256
 * character codes, and against each other. base64_indexToChar gives the alphabet character for
 * 0..63 and an empty string for any other index. base64_charToIndex gives the digit value, or -1
 * for anything else, including the empty string and the zero byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "codec/alphabet.h"
#include "codec/oracle.h"

namespace {

struct IndexCase {
  int n;
  const char* ch;
};

class IndexToChar : public testing::TestWithParam<IndexCase> {};

TEST_P(IndexToChar, GivesTheAlphabetCharacterOrNothing) {
  EXPECT_EQ(codec::base64_indexToChar(GetParam().n), GetParam().ch);
}

INSTANTIATE_TEST_SUITE_P(Table, IndexToChar,
                         testing::Values(IndexCase{0, "A"}, IndexCase{25, "Z"}, IndexCase{26, "a"},
                                         IndexCase{51, "z"}, IndexCase{52, "0"}, IndexCase{61, "9"},
                                         IndexCase{62, "+"}, IndexCase{63, "/"}, IndexCase{-1, ""},
                                         IndexCase{-64, ""}, IndexCase{64, ""}, IndexCase{255, ""}));

struct CharCase {
  std::string ch;
  int digit;
};

class CharToIndex : public testing::TestWithParam<CharCase> {};

TEST_P(CharToIndex, GivesTheDigitValueOrMinusOne) {
  EXPECT_EQ(codec::base64_charToIndex(GetParam().ch), GetParam().digit);
}

INSTANTIATE_TEST_SUITE_P(Table, CharToIndex,
                         testing::Values(CharCase{"A", 0}, CharCase{"a", 26}, CharCase{"z", 51},
                                         CharCase{"0", 52}, CharCase{"+", 62}, CharCase{"/", 63},
                                         CharCase{"=", -1}, CharCase{" ", -1}, CharCase{"\r", -1},
                                         CharCase{"\n", -1}, CharCase{"-", -1}, CharCase{"_", -1},
                                         CharCase{"", -1}, CharCase{std::string(1, '\0'), -1},
                                         CharCase{"\xC1", -1} /* 'A' + 128 must not alias 'A' */));

// Indexes kDigitOf directly by each code 0..255 and compares the entry with the oracle's alphabet
// search. So every entry must be its digit value, and each of the 192 codes outside the alphabet
// must hold -1.
TEST(DigitTable, AgreesWithTheOracleForEveryCharacterCode) {
  for (int code = 0; code < 256; ++code) {
    const std::string ch(1, static_cast<char>(code));
    EXPECT_EQ(codec::kDigitOf[static_cast<std::size_t>(code)], oracle::charToIndex(ch)) << code;
  }
}

// Only index to character and back is checked: characters outside the alphabet map to -1 and have
// no way back.
TEST(Lookups, AreInversesOverTheAlphabet) {
  for (int n = 0; n < 64; ++n) EXPECT_EQ(codec::base64_charToIndex(codec::base64_indexToChar(n)), n);
}

}  // namespace
