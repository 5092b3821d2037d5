/*
 * Checks, case by case from a table, how many leading bytes of a block cli::completeUtf8Prefix
 * keeps. The result is the whole block unless the block ends in a lead byte whose sequence is cut
 * short; then that lead and the continuations after it are left out.
 */
#include "cli/utf8_boundary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct BoundaryCase {
  std::string name;
  std::string block;
  // Expected count of leading bytes to keep; for example "ab\xE2\x82" gives 2, leaving out the
  // three-byte lead and its one continuation.
  std::size_t prefix;
};

// Makes gtest name the case in failure output instead of printing its raw bytes.
void PrintTo(const BoundaryCase& tested, std::ostream* out) { *out << tested.name; }

class CompleteUtf8Prefix : public testing::TestWithParam<BoundaryCase> {};

TEST_P(CompleteUtf8Prefix, LeavesOutOnlyAnUnfinishedSequence) {
  EXPECT_EQ(cli::completeUtf8Prefix(GetParam().block), GetParam().prefix);
}

// The last argument names each instantiated test after its case, so the names must stay unique and
// valid as test names.
INSTANTIATE_TEST_SUITE_P(
    Table, CompleteUtf8Prefix,
    testing::Values(BoundaryCase{"Empty", "", 0}, BoundaryCase{"Ascii", "abc", 3},
                    BoundaryCase{"CompleteTwoBytes", "a\xC3\xA9", 3}, BoundaryCase{"LeadOfTwo", "a\xC3", 1},
                    BoundaryCase{"CompleteThree", "a\xE2\x82\xAC", 4},
                    BoundaryCase{"OneOfThree", "ab\xE2", 2}, BoundaryCase{"TwoOfThree", "ab\xE2\x82", 2},
                    BoundaryCase{"CompleteFour", "\xF0\x9F\x98\x80", 4},
                    BoundaryCase{"ThreeOfFour", "a\xF0\x9F\x98", 1}, BoundaryCase{"OnlyALead", "\xF0", 0},
                    // Stray continuation bytes are characters of their own; so are bytes no sequence
                    // starts with.
                    BoundaryCase{"StrayContinuations", "a\x80\x80\x80\x80", 5},
                    BoundaryCase{"ContinuationsAfterAsciiPlusLead", "a\xC3\x80\x80", 4},
                    BoundaryCase{"NotALead", "a\xFF", 2}, BoundaryCase{"NotALeadWithTail", "a\xF8\x80", 3}),
    [](const auto& tested) { return tested.param.name; });

}  // namespace
