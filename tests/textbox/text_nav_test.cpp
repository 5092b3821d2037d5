/*
 * Checks the caret and word moves of the text navigation functions against a table. Each case
 * names one operation, a byte text, a start offset and the offset expected. run maps each Op to
 * its call, and wordAt and lineAt each serve two ops, one reading the start and one the end of the
 * pair they return. The cases show that CR LF is stepped over as one unit while a lone CR or LF is
 * not joined, that moves stop at the text's ends, and that a line's end includes its break.
 */
#include "ui/textbox/text_nav.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

using namespace std::string_literals;

namespace {

// One value per move under test; WordBegin and WordEnd read the two halves of one wordAt result,
// LineBegin and LineEnd those of one lineAt result.
enum class Op { SnapBack, NextChar, PrevChar, NextWord, PrevWord, WordBegin, WordEnd, LineBegin, LineEnd };

struct NavCase {
  const char* name;
  Op op;
  std::string text;
  std::size_t from;
  std::size_t expected;
};

// Calls the function for op on the text t from offset p and returns the offset it gives.
std::size_t run(Op op, std::string_view t, std::size_t p) {
  switch (op) {
    case Op::SnapBack: return textbox::snapBack(t, p);
    case Op::NextChar: return textbox::nextChar(t, p);
    case Op::PrevChar: return textbox::prevChar(t, p);
    case Op::NextWord: return textbox::nextWord(t, p);
    case Op::PrevWord: return textbox::prevWord(t, p);
    case Op::WordBegin: return textbox::wordAt(t, p).first;
    case Op::WordEnd: return textbox::wordAt(t, p).second;
    case Op::LineBegin: return textbox::lineAt(t, p).first;
    case Op::LineEnd: return textbox::lineAt(t, p).second;
  }
  // Reached by no listed Op; it keeps the function returning a value for an enum value outside the
  // list.
  return 0;
}

class TextNav : public testing::TestWithParam<NavCase> {};

TEST_P(TextNav, Moves) {
  const NavCase& c = GetParam();
  EXPECT_EQ(run(c.op, c.text, c.from), c.expected);
}

// In "a\r\nb" offset 2 lies between CR and LF, so snapBack gives 1 and nextChar from 1 gives 3,
// taking both bytes at once; in "foo  bar" nextWord from 1 lands at 5, past the word and both
// spaces, while prevWord from 5 goes back over the spaces to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextNav,
    testing::Values(NavCase{"snap inside CR LF", Op::SnapBack, "a\r\nb", 2, 1},
                    NavCase{"snap leaves lone CR", Op::SnapBack, "a\rb", 2, 2},
                    NavCase{"snap at end", Op::SnapBack, "a\r", 2, 2},
                    NavCase{"next over CR LF", Op::NextChar, "a\r\nb", 1, 3},
                    NavCase{"next over lone CR", Op::NextChar, "a\rb", 1, 2},
                    NavCase{"next at end stays", Op::NextChar, "ab", 2, 2},
                    NavCase{"prev over CR LF", Op::PrevChar, "a\r\nb", 3, 1},
                    NavCase{"prev over lone LF", Op::PrevChar, "a\nb", 2, 1},
                    NavCase{"prev at start stays", Op::PrevChar, "ab", 0, 0},
                    NavCase{"next word skips spaces", Op::NextWord, "foo  bar", 1, 5},
                    NavCase{"next word stops at punctuation", Op::NextWord, "foo.bar", 0, 3},
                    NavCase{"next word over line break", Op::NextWord, "a\r\nb", 1, 3},
                    NavCase{"accented letters are word", Op::NextWord, "caf\xE9 x", 0, 5},
                    NavCase{"prev word", Op::PrevWord, "foo  bar", 7, 5},
                    NavCase{"prev word over spaces", Op::PrevWord, "foo  bar", 5, 0},
                    NavCase{"word begin", Op::WordBegin, "one two", 5, 4},
                    NavCase{"word end", Op::WordEnd, "one two", 5, 7},
                    NavCase{"word at end of text", Op::WordBegin, "one two", 7, 4},
                    NavCase{"word before line end", Op::WordBegin, "ab\ncd", 2, 0},
                    NavCase{"line begin", Op::LineBegin, "ab\ncd\nef", 4, 3},
                    NavCase{"line end includes break", Op::LineEnd, "ab\r\ncd", 1, 4},
                    NavCase{"last line end", Op::LineEnd, "ab\ncd", 4, 5},
                    NavCase{"line of caret after LF", Op::LineBegin, "ab\ncd", 3, 3}),
    caseName<NavCase>);

}  // namespace
