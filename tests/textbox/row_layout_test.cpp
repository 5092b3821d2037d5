#include "ui/textbox/row_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "wrap_reference.h"

#include "support/case_name.h"

using namespace std::string_literals;

namespace {

textbox::WrapMetrics uniform(float advance, float width, float tabStop = 40) {
  textbox::WrapMetrics m;
  m.advance.fill(advance);
  m.advance['\n'] = 0;
  m.width = width;
  m.tabStop = tabStop;
  return m;
}

struct WrapCase {
  const char* name;
  std::string text;
  float advance;
  float width;
  std::vector<std::size_t> starts;
};

class RowLayoutCases : public testing::TestWithParam<WrapCase> {};

TEST_P(RowLayoutCases, BreaksWhereExpected) {
  const WrapCase& c = GetParam();
  textbox::RowLayout rows;
  rows.reset(c.text, uniform(c.advance, c.width));
  EXPECT_EQ(rows.starts(), c.starts);
  EXPECT_EQ(wrap_reference::rowStarts(c.text, uniform(c.advance, c.width)), c.starts);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RowLayoutCases,
    testing::Values(
        WrapCase{"empty", "", 10, 30, {0}}, WrapCase{"fits exactly", "aaa", 10, 30, {0}},
        WrapCase{"anywhere without spaces", "aaaaaaa", 10, 35, {0, 3, 6}},
        WrapCase{"after the last space", "aa bb cc", 10, 55, {0, 3}},
        WrapCase{"carried word then too wide", "a bbbbbbb", 10, 40, {0, 2, 6}},
        WrapCase{"LF ends a row", "ab\ncd", 10, 100, {0, 3}},
        WrapCase{"CR LF ends a row once", "ab\r\ncd", 10, 100, {0, 4}},
        WrapCase{"trailing LF opens an empty row", "ab\n", 10, 100, {0, 3}},
        WrapCase{"empty lines", "\n\n\r\n", 10, 100, {0, 1, 2, 4}},
        WrapCase{"CR before LF takes no room", "aaa\r\nb", 10, 30, {0, 5}},
        WrapCase{"lone CR takes room", "aaa\rb", 10, 30, {0, 3}},
        WrapCase{"TAB to the next stop", "a\tb", 10, 100, {0}},
        WrapCase{"TAB that does not fit", "aaaaaaaaa\tb", 10, 100, {0, 9}},
        WrapCase{"character wider than the row", "ab", 50, 30, {0, 1}},
        // Ten times 0.1f added one by one come to a little more than 1.
        WrapCase{"widths added as floats", std::string(20, 'a'), 0.1f, 1, {0, 9, 18}},
        WrapCase{"widths in 64ths fill a row", std::string(21, 'a'), 0.015625f, 0.15625f, {0, 10, 20}}),
    caseName<WrapCase>);

// Random texts over the characters that matter to wrapping, random advances and widths.
class RowLayoutRandom : public testing::Test {
 protected:
  std::mt19937 rng{20240611};

  std::string randomText(std::size_t maxLength) {
    static constexpr char kPool[] = {'a', 'b', 'W', ' ', ' ', '\t', '\n', '\r', '\0', '\xE9', '\x81'};
    std::string s(std::uniform_int_distribution<std::size_t>(0, maxLength)(rng), 'a');
    for (char& c : s) c = kPool[std::uniform_int_distribution<std::size_t>(0, sizeof kPool - 1)(rng)];
    return s;
  }

  // Advances in halves, in 64ths as fonts give them (rows are then added up in integers, and
  // the width has fractions too), or in sevenths, which float sums round.
  textbox::WrapMetrics randomMetrics() {
    static constexpr int kGrains[] = {2, 64, 7};
    const int grain = kGrains[std::uniform_int_distribution<int>(0, 2)(rng)];
    const auto pixels = [&](int from, int to) {
      return static_cast<float>(std::uniform_int_distribution<int>(from * grain, to * grain)(rng)) /
             static_cast<float>(grain);
    };
    textbox::WrapMetrics m;
    for (float& a : m.advance) a = pixels(1, 12);
    m.advance['\n'] = 0;
    m.tabStop = pixels(8, 48);
    m.width =
        grain == 64 ? pixels(1, 90) : static_cast<float>(std::uniform_int_distribution<int>(1, 90)(rng));
    return m;
  }
};

TEST_F(RowLayoutRandom, WholeWrapEqualsReference) {
  for (int round = 0; round < 500; ++round) {
    const std::string text = randomText(200);
    const auto m = randomMetrics();
    textbox::RowLayout rows;
    rows.reset(text, m);
    ASSERT_EQ(rows.starts(), wrap_reference::rowStarts(text, m)) << "round " << round;
  }
}

TEST_F(RowLayoutRandom, IncrementalEditsEqualReference) {
  for (int round = 0; round < 200; ++round) {
    std::string text = randomText(150);
    const auto m = randomMetrics();
    textbox::RowLayout rows;
    rows.reset(text, m);
    for (int step = 0; step < 30; ++step) {
      const std::size_t pos = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
      const std::size_t n =
          std::uniform_int_distribution<std::size_t>(0, std::min<std::size_t>(text.size() - pos, 12))(rng);
      const std::string inserted = randomText(step % 3 == 0 ? 0 : 10);
      auto patch = rows.prepare(text, pos, n, inserted, m);
      text.replace(pos, n, inserted);
      rows.apply(std::move(patch), text);
      ASSERT_EQ(rows.starts(), wrap_reference::rowStarts(text, m))
          << "round " << round << " step " << step << " pos " << pos << " removed " << n;
    }
  }
}

// Metrics of the long campaigns: every advance `equal`, or when that is 0 a random one of 2 to
// 10 pixels in halves, drawn with `pick`.
template <class Pick>
textbox::WrapMetrics campaignMetrics(Pick& pick, float equal, float width) {
  textbox::WrapMetrics m;
  for (float& a : m.advance) a = equal > 0 ? equal : static_cast<float>(pick(16) + 4) / 2;
  m.advance['\n'] = 0;
  m.tabStop = 40;
  m.width = width;
  return m;
}

// Edits on long texts with small layout steps, so that runs of equal rows, rows laid out on
// demand and edits before, inside and past the rows known all occur; after every edit the
// rows known so far must be the reference's first rows, and now and then all of them.
struct EditCampaign {
  const char* name;
  std::string pool;  // characters the texts are made of, repeats making them likelier
  bool equalWidths;  // every plain character as wide as the others
  float width;
};

class RowLayoutEdits : public testing::TestWithParam<EditCampaign> {};

TEST_P(RowLayoutEdits, KnownRowsEqualReferenceAfterEveryEdit) {
  const EditCampaign& c = GetParam();
  std::mt19937 rng(20261212);
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
  const textbox::WrapMetrics m = campaignMetrics(pick, c.equalWidths ? 7.3f : 0, c.width);
  const auto piece = [&](std::size_t maxLength) {
    std::string s(pick(maxLength), 'a');
    if (pick(3) == 0) {  // a stretch of one character
      std::fill(s.begin(), s.end(), c.pool[pick(c.pool.size() - 1)]);
    } else {
      for (char& ch : s) ch = c.pool[pick(c.pool.size() - 1)];
    }
    return s;
  };
  std::string text = piece(3000) + piece(3000);
  textbox::RowLayout rows(textbox::LayoutSteps{64, 300, 200});
  rows.reset(text, m);
  for (int op = 0; op < 3000; ++op) {
    const std::size_t pos = pick(3) == 0 ? pick(std::min<std::size_t>(text.size(), 40)) : pick(text.size());
    const std::size_t n = pick(3) == 0 ? pick(std::min<std::size_t>(text.size() - pos, 400)) : 0;
    const std::string inserted = n > 0 && pick(1) == 0 ? std::string() : piece(pick(5) == 0 ? 600 : 3);
    auto patch = rows.prepare(text, pos, n, inserted, m);
    text.replace(pos, n, inserted);
    rows.apply(std::move(patch), text);

    const std::vector<std::size_t> expected = wrap_reference::rowStarts(text, m);
    const std::string where = "op " + std::to_string(op) + " pos " + std::to_string(pos) + " removed " +
                              std::to_string(n) + " inserted " + std::to_string(inserted.size());
    ASSERT_LE(rows.knownRows(), expected.size()) << where;
    if (rows.complete()) {
      ASSERT_EQ(rows.knownRows(), expected.size()) << where;
    }
    for (std::size_t r = 0; r < rows.knownRows(); ++r)
      ASSERT_EQ(rows.rowStart(r), expected[r]) << where << " row " << r;
    switch (pick(4)) {
      case 0: rows.layOutMore(pick(2000)); break;
      case 1: {
        const std::size_t offset = pick(text.size());
        const auto row = static_cast<std::size_t>(std::upper_bound(expected.begin(), expected.end(), offset) -
                                                  expected.begin()) -
                         1;
        ASSERT_EQ(rows.rowOf(offset), row) << where << " offset " << offset;
        break;
      }
      case 2:
        if (op % 20 == 0) {
          ASSERT_EQ(rows.starts(), expected) << where;
        }
        break;
      default: break;
    }
  }
  EXPECT_EQ(rows.starts(), wrap_reference::rowStarts(text, m));
  EXPECT_EQ(rows.rowCount(), rows.knownRows());
  // Equally wide characters without a break are held as a few runs of equal rows.
  if (c.equalWidths && c.pool.find_first_of(" \t\r\n") == std::string::npos) {
    textbox::RowLayout fresh;
    fresh.reset(text, m);
    EXPECT_LT(fresh.blockCount() * 16, fresh.rowCount());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RowLayoutEdits,
    testing::Values(
        EditCampaign{"Base64 in equal widths",
                     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", true, 100},
        EditCampaign{"one character", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB", true,
                     60},
        EditCampaign{"equal widths with breaks", "AAAAAAAAAAbbbbbbbbbbcccccccc \n\r\t", true, 80},
        EditCampaign{"mixed widths without breaks",
                     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", false, 90},
        EditCampaign{"mixed widths with breaks", "AAAAAAAAWWWWiiii  \n\r\t\0"s, false, 70},
        EditCampaign{"rows one character wide", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB", true, 3}),
    caseName<EditCampaign>);

// Jumps far past the rows known, with small steps so that they are laid out from estimated
// starts (islands), mixed with edits, layout in steps and queries anywhere. Row numbers past the
// rows known are estimates, but every answer must be a row of the text as it would be wrapped
// from that row's start, numbered consistently with the others, and once the layout completes
// every row must be the reference's.
struct IslandCampaign {
  const char* name;
  std::string pool;
  bool equalWidths;
};

class RowLayoutIslands : public testing::TestWithParam<IslandCampaign> {};

TEST_P(RowLayoutIslands, AnswersStayConsistentAndEndExact) {
  const IslandCampaign& c = GetParam();
  std::mt19937 rng(20261213);
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
  const textbox::WrapMetrics m = campaignMetrics(pick, c.equalWidths ? 7 : 0, 90);
  const auto piece = [&](std::size_t length) {
    std::string s(length, 'a');
    for (char& ch : s) ch = c.pool[pick(c.pool.size() - 1)];
    return s;
  };
  const textbox::LayoutSteps steps{64, 300, 200, 500};
  int islands = 0;
  for (int round = 0; round < 6; ++round) {
    std::string text = piece(20'000 + pick(20'000));
    textbox::RowLayout rows(steps);
    rows.reset(text, m);
    // A row's end as wrapping from its start alone gives it.
    const auto checkRow = [&](std::size_t r, const std::string& where) {
      const std::size_t start = rows.rowStart(r);
      const std::size_t end = rows.rowEnd(r);
      const auto own = wrap_reference::rowStarts(std::string_view(text).substr(start), m);
      ASSERT_EQ(end, own.size() > 1 ? start + own[1] : text.size()) << where << " row " << r;
      ASSERT_EQ(rows.rowOf(start), r) << where << " row " << r;
      if (end > start) {
        ASSERT_EQ(rows.rowOf(end - 1), r) << where << " row " << r;
      }
    };
    for (int op = 0; op < 400; ++op) {
      const std::string where = "round " + std::to_string(round) + " op " + std::to_string(op);
      switch (pick(5)) {
        case 0: {  // a jump to a row, then the rows after it
          const std::size_t r = pick(rows.estimatedRowCount() + 5);
          if (!rows.hasRow(r)) {
            ASSERT_EQ(rows.rowEnd(rows.lastRow()), text.size()) << where;
            break;
          }
          for (std::size_t k = r; k < r + 4 && rows.hasRow(k); ++k)
            ASSERT_NO_FATAL_FAILURE(checkRow(k, where));
          if (r > 0) {
            ASSERT_LT(rows.rowStart(r - 1), rows.rowStart(r)) << where;
          }
          break;
        }
        case 1: {  // the row holding an offset
          const std::size_t offset = pick(text.size());
          const std::size_t r = rows.rowOf(offset);
          ASSERT_LE(rows.rowStart(r), offset) << where;
          ASSERT_TRUE(rows.rowEnd(r) > offset || offset == text.size()) << where;
          ASSERT_NO_FATAL_FAILURE(checkRow(r, where));
          break;
        }
        case 2: {
          const std::size_t pos = pick(text.size());
          const std::size_t n = pick(std::min<std::size_t>(text.size() - pos, 50));
          const std::string inserted = piece(pick(8));
          auto patch = rows.prepare(text, pos, n, inserted, m);
          text.replace(pos, n, inserted);
          rows.apply(std::move(patch), text);
          break;
        }
        case 3: rows.layOutMore(pick(3000)); break;
        default: break;
      }
      islands += rows.hasIsland() ? 1 : 0;
      const auto expected = wrap_reference::rowStarts(text, m);
      ASSERT_LE(rows.knownRows(), expected.size()) << where;
      for (std::size_t r = 0; r < rows.knownRows(); ++r) ASSERT_EQ(rows.rowStart(r), expected[r]) << where;
    }
    ASSERT_EQ(rows.starts(), wrap_reference::rowStarts(text, m)) << "round " << round;
    EXPECT_FALSE(rows.hasIsland());
  }
  EXPECT_GT(islands, 100);  // the campaign did lay rows out from estimated starts
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RowLayoutIslands,
    testing::Values(IslandCampaign{"Base64 in mixed widths",
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", false},
                    IslandCampaign{"Base64 in equal widths",
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", true},
                    IslandCampaign{"one character",
                                   "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB", true},
                    IslandCampaign{"words and lines", "aaaaWWWiii   \n\r\t", false}),
    caseName<IslandCampaign>);

// Long rows first make an island's numbers far too low: the rows from the start reach its
// numbers long before its text, and from then on the rows they know are the ones answered.
TEST(RowLayout, IslandNumberedTooLowGivesWayToTheRowsFromTheStart) {
  const std::string text = std::string(5000, 'x') + std::string(20'000, '\n');
  const auto m = uniform(7, 90);
  const auto expected = wrap_reference::rowStarts(text, m);
  textbox::RowLayout rows(textbox::LayoutSteps{64, 300, 200, 500});
  rows.reset(text, m);
  const std::size_t end = rows.rowOf(text.size());
  ASSERT_TRUE(rows.hasIsland());
  ASSERT_LT(end, expected.size() - 1000);  // estimated from the long rows
  while (!rows.layOutMore(400)) {
    for (std::size_t r = 0; r < rows.knownRows(); r += 97) ASSERT_EQ(rows.rowStart(r), expected[r]) << r;
  }
  EXPECT_EQ(rows.rowOf(text.size()), expected.size() - 1);
}

// Edits inside a long run of one character, where the rows are held as one run: each edit
// changes the row it lands in, and the next one meets what the last one left.
struct RunEditCase {
  const char* name;
  std::vector<std::tuple<std::size_t, std::size_t, std::string>> edits;  // pos, removed, inserted
};

class RowLayoutRunEdits : public testing::TestWithParam<RunEditCase> {};

TEST_P(RowLayoutRunEdits, EqualReferenceAfterEachEdit) {
  textbox::WrapMetrics m = uniform(7, 100);
  m.advance['W'] = 11;
  m.advance['i'] = 1;
  std::string text(5000, 'A');
  textbox::RowLayout rows;
  rows.reset(text, m);
  ASSERT_LT(rows.blockCount(), 4u);
  for (const auto& [pos, removed, inserted] : GetParam().edits) {
    auto patch = rows.prepare(text, pos, removed, inserted, m);
    text.replace(pos, removed, inserted);
    rows.apply(std::move(patch), text);
    ASSERT_EQ(rows.starts(), wrap_reference::rowStarts(text, m)) << "edit at " << pos;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, RowLayoutRunEdits,
    testing::Values(
        RunEditCase{"wider character twice at the start", {{0, 0, "W"}, {0, 0, "W"}, {3, 0, "W"}}},
        RunEditCase{"narrower characters in the first rows", {{2, 0, "ii"}, {20, 0, "i"}, {0, 0, "i"}}},
        RunEditCase{"space in the first row", {{5, 0, " "}, {0, 0, "A"}, {9, 1, ""}}},
        RunEditCase{"in the middle, then just before", {{2500, 0, "W"}, {2490, 0, "W"}, {2480, 3, ""}}},
        RunEditCase{"delete at the start, then put back", {{0, 700, ""}, {0, 0, std::string(700, 'A')}}},
        RunEditCase{"line break in a run", {{1000, 0, "\n"}, {995, 0, "W"}, {1001, 1, ""}}},
        RunEditCase{"at the end", {{5000, 0, "W"}, {4999, 2, ""}, {4990, 0, "ii"}}},
        RunEditCase{"first row grows by more than the edit", {{3, 0, "Ai"}, {29, 2, ""}, {3, 0, "A"}}}),
    caseName<RunEditCase>);

TEST(RowLayout, RowOfAndRowEnd) {
  textbox::RowLayout rows;
  rows.reset("ab\ncd\n", uniform(10, 100));
  ASSERT_EQ(rows.rowCount(), 3u);
  EXPECT_EQ(rows.rowOf(0), 0u);
  EXPECT_EQ(rows.rowOf(2), 0u);
  EXPECT_EQ(rows.rowOf(3), 1u);
  EXPECT_EQ(rows.rowOf(6), 2u);
  EXPECT_EQ(rows.rowEnd(0), 3u);
  EXPECT_EQ(rows.rowEnd(2), 6u);
}

}  // namespace
