/*
 * Checks textbox::TextBuffer edits against std::string::replace, and which end of the text keeps
 * its address. A table of single edits asserts that each one fits and then checks that the start
 * pointer, the end pointer, or both stay where they were. A random run of 3000 edits calls
 * makeRoom whenever fits reports false. A last test checks that a moved-from buffer reads as
 * empty.
 */
#include "ui/textbox/text_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/case_name.h"
#include "support/random_bytes.h"

namespace {

// Which bytes an edit leaves where they were: those after it when the side before it moved,
// those before it when the side after it moved.
enum class Stays { End, Start, Both };

struct EditCase {
  const char* name;
  bool room;  // room made on both sides first; else the buffer is a string with spare capacity only
  std::size_t pos, removed;
  std::string inserted;
  Stays stays;
};

class TextBufferEdits : public testing::TestWithParam<EditCase> {};

TEST_P(TextBufferEdits, MovesTheShorterSideThatHasRoom) {
  const EditCase& c = GetParam();
  std::string bytes = test_support::randomBytes(1000, 3);
  std::string expected = bytes;
  // The reserve gives the string capacity past its 1000 bytes, so the cases without room can still
  // grow after the text.
  bytes.reserve(1100);
  textbox::TextBuffer buffer(std::move(bytes));
  if (c.room) buffer.makeRoom(buffer.size());
  ASSERT_EQ(buffer.view(), expected);

  // Both ends are taken before the edit so that the checks afterwards can tell which side moved.
  const char* start = buffer.view().data();
  const char* end = start + buffer.size();
  ASSERT_TRUE(buffer.fits(c.removed, c.inserted.size()));
  buffer.replace(c.pos, c.removed, c.inserted);
  expected.replace(c.pos, c.removed, c.inserted);
  EXPECT_EQ(buffer.view(), expected);
  // Both applies when the length does not change, as in overwriting 3 bytes with "abc", so neither
  // side has to move.
  if (c.stays != Stays::End) {
    EXPECT_EQ(buffer.view().data(), start);
  }
  if (c.stays != Stays::Start) {
    EXPECT_EQ(buffer.view().data() + buffer.size(), end);
  }
}

// With 1000 bytes, an edit at 499 has 499 bytes before it and 501 after, so the start side moves
// and the end stays. At 501 it is the reverse.
INSTANTIATE_TEST_SUITE_P(
    Table, TextBufferEdits,
    testing::Values(EditCase{"typing at the start", true, 0, 0, "x", Stays::End},
                    EditCase{"typing at the end", true, 1000, 0, "x", Stays::Start},
                    EditCase{"pasting before the middle", true, 499, 0, std::string(40, 'p'), Stays::End},
                    EditCase{"pasting after the middle", true, 501, 0, std::string(40, 'p'), Stays::Start},
                    EditCase{"erasing at the start", true, 0, 10, "", Stays::End},
                    EditCase{"erasing near the end", true, 990, 5, "", Stays::Start},
                    EditCase{"overwriting in the middle", true, 400, 3, "abc", Stays::Both},
                    EditCase{"no room before: the end moves", false, 10, 0, "xyz", Stays::Start},
                    EditCase{"shrinking needs no room", false, 10, 20, "x", Stays::End}),
    caseName<EditCase>);

// Random edits, with room made whenever an edit does not fit, against a plain string.
TEST(TextBuffer, RandomEditsEqualAString) {
  std::mt19937 rng(11);
  textbox::TextBuffer buffer(test_support::randomBytes(rng, 300));
  std::string expected(buffer.view());
  for (int step = 0; step < 3000; ++step) {
    const auto pick = [&](std::size_t most) {
      return std::uniform_int_distribution<std::size_t>(0, most)(rng);
    };
    const std::size_t pos = pick(expected.size());
    // The cap on removed keeps pos + removed within the text, and pos may equal the size, which
    // appends.
    const std::size_t removed = pick(std::min<std::size_t>(expected.size() - pos, 40));
    // Every fifth step inserts up to 400 bytes, enough to exhaust the room and exercise makeRoom.
    const std::string inserted = test_support::randomBytes(rng, pick(step % 5 == 0 ? 400 : 6));
    // The argument is the size after the edit: 300 bytes, minus 10 removed, plus 50 inserted gives
    // 340.
    if (!buffer.fits(removed, inserted.size())) buffer.makeRoom(expected.size() - removed + inserted.size());
    buffer.replace(pos, removed, inserted);
    expected.replace(pos, removed, inserted);
    ASSERT_EQ(buffer.view(), expected) << "step " << step;
    if (step % 500 == 0 && !buffer.hasRoomToType()) {
      buffer.makeRoom(buffer.size());
      ASSERT_TRUE(buffer.hasRoomToType());
    }
  }
}

TEST(TextBuffer, MovedFromIsEmpty) {
  textbox::TextBuffer buffer(std::string(5000, 'a'));
  buffer.makeRoom(5000);
  textbox::TextBuffer other(std::move(buffer));
  EXPECT_EQ(other.view(), std::string(5000, 'a'));
  EXPECT_TRUE(buffer.view().empty());  // NOLINT(bugprone-use-after-move): a moved buffer is empty
}

}  // namespace
