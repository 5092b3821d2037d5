#include "ui/textbox/row_layout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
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
    testing::Values(WrapCase{"empty", "", 10, 30, {0}}, WrapCase{"fits exactly", "aaa", 10, 30, {0}},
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
                    WrapCase{"character wider than the row", "ab", 50, 30, {0, 1}}),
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

  textbox::WrapMetrics randomMetrics() {
    textbox::WrapMetrics m;
    for (float& a : m.advance) a = static_cast<float>(std::uniform_int_distribution<int>(1, 24)(rng)) / 2;
    m.advance['\n'] = 0;
    m.tabStop = static_cast<float>(std::uniform_int_distribution<int>(8, 48)(rng));
    m.width = static_cast<float>(std::uniform_int_distribution<int>(1, 90)(rng));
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
      rows.apply(std::move(patch));
      ASSERT_EQ(rows.starts(), wrap_reference::rowStarts(text, m))
          << "round " << round << " step " << step << " pos " << pos << " removed " << n;
    }
  }
}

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
