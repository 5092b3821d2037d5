/*
 * Checks the code page both ways: each of the 256 codes must map to one Unicode character that
 * maps back to it, chosen codes must match Windows-1252, characters without a code must give false
 * and a question mark, and UTF-8 must convert with each unconvertible or malformed piece counted.
 */
#include <gtest/gtest.h>

#include <string>

#include "codepage/code_page.h"

namespace {

TEST(CodePage, EveryCodeHasOneCharacterAndBack) {
  for (int code = 0; code < 256; ++code) {
    const char32_t ch = code_page::toUnicode(static_cast<unsigned char>(code));
    char back = 0;
    ASSERT_TRUE(code_page::fromUnicode(ch, back)) << code;
    EXPECT_EQ(static_cast<unsigned char>(back), code);
  }
}

struct MappingCase {
  unsigned char code;
  char32_t unicode;
};

class CodePageMapping : public testing::TestWithParam<MappingCase> {};

TEST_P(CodePageMapping, MatchesWindows1252) {
  EXPECT_EQ(code_page::toUnicode(GetParam().code), GetParam().unicode);
}

// Besides assigned characters, the table holds the five codes Windows-1252 leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D), which must map to the code point of the same number so that
// every code round-trips.
INSTANTIATE_TEST_SUITE_P(Table, CodePageMapping,
                         testing::Values(MappingCase{0x00, 0x0000}, MappingCase{0x0D, 0x000D},
                                         MappingCase{0x41, 0x0041}, MappingCase{0x80, 0x20AC},
                                         MappingCase{0x81, 0x0081}, MappingCase{0x8A, 0x0160},
                                         MappingCase{0x8D, 0x008D}, MappingCase{0x8F, 0x008F},
                                         MappingCase{0x90, 0x0090}, MappingCase{0x96, 0x2013},
                                         MappingCase{0x9D, 0x009D}, MappingCase{0x9F, 0x0178},
                                         MappingCase{0xA0, 0x00A0}, MappingCase{0xFF, 0x00FF}));

// U+0080 and U+009E have no code because the codes 0x80 and 0x9E hold other characters; the output
// must be '?' even when false is returned.
TEST(CodePage, CharactersWithoutACodeBecomeQuestionMarks) {
  for (const char32_t ch : {char32_t{0x80}, char32_t{0x9E}, char32_t{0x100}, char32_t{0x20AD},
                            char32_t{0x4E2D}, char32_t{0x1F600}}) {
    char code = 0;
    EXPECT_FALSE(code_page::fromUnicode(ch, code)) << static_cast<unsigned long>(ch);
    EXPECT_EQ(code, '?');
  }
}

struct Utf8Case {
  std::string utf8;
  std::string text;
  std::size_t replaced;
};

class CodePageUtf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(CodePageUtf8, ConvertsAndCountsReplacements) {
  std::size_t replaced = 0;
  EXPECT_EQ(code_page::fromUtf8(GetParam().utf8, &replaced), GetParam().text);
  EXPECT_EQ(replaced, GetParam().replaced);
}

using namespace std::string_literals;

// The malformed case counts three: 0xC3 before '(' gives one '?', and each byte of the truncated
// E2 82 gives another; the overlong C0 AF likewise gives one per byte.
INSTANTIATE_TEST_SUITE_P(Table, CodePageUtf8,
                         testing::Values(Utf8Case{"", "", 0}, Utf8Case{"a\r\nb\0"s, "a\r\nb\0"s, 0},
                                         Utf8Case{"\u20AC \u00A0\u00FF", "\x80 \xA0\xFF", 0},
                                         Utf8Case{"\u4E2D\U0001F600x", "??x", 2},  // outside the code page
                                         Utf8Case{"\xC3(\xE2\x82", "?(??", 3},     // malformed and truncated
                                         Utf8Case{"\xC0\xAF", "??", 2}));          // overlong "/"

// Every byte, 0x00 included, goes through UTF-8 and back with no replacement.
TEST(CodePage, Utf8RoundTripOfEveryCode) {
  std::string all;
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  std::size_t replaced = 0;
  EXPECT_EQ(code_page::fromUtf8(code_page::toUtf8(all), &replaced), all);
  EXPECT_EQ(replaced, 0U);
}

}  // namespace
