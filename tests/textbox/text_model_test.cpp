#include "ui/textbox/text_model.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "wrap_reference.h"

#include "support/case_name.h"
#include "support/random_bytes.h"

using namespace std::string_literals;
using textbox::EditKind;

namespace {

class TextModelTest : public testing::Test {
 protected:
  TextModelTest() {
    textbox::WrapMetrics m;
    m.advance.fill(7);
    m.advance['\n'] = 0;
    m.width = 50;
    model.setMetrics(m);
  }
  void expectRowsMatch() const {
    EXPECT_EQ(model.rows().starts(), wrap_reference::rowStarts(model.text(), model.metrics()));
  }
  textbox::TextModel model;
};

TEST_F(TextModelTest, KeepsEveryCodeExactly) {
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i);
  const std::string mixes = all + "\0\r\r\n\n\xA0\r\0\r\n"s;
  model.setText(mixes);
  EXPECT_EQ(model.text(), mixes);
  model.replace(3, 0, "\r");
  model.replace(0, 1, "\0\0"s);
  EXPECT_EQ(model.text(), "\0\0"s + mixes.substr(1, 2) + "\r" + mixes.substr(3));
  expectRowsMatch();
}

// Room to type is made by taking the text to a larger buffer, by handing whole pages over
// or by copying; either way every byte arrives, and typing then moves little of the text.
struct RoomCase {
  const char* name;
  std::size_t size;
  bool hugePageHint;  // the text's buffer split in mappings, as a huge-page hint splits it
};

class RoomToType : public testing::TestWithParam<RoomCase> {};

TEST_P(RoomToType, KeepsEveryByte) {
  const RoomCase& c = GetParam();
  std::string bytes = test_support::randomBytes(c.size, 5);
  const std::string expected = bytes;
#ifdef __linux__
  if (c.hugePageHint) {
    constexpr std::uintptr_t kHuge = 2 << 20;
    const auto from = (reinterpret_cast<std::uintptr_t>(bytes.data()) + kHuge - 1) / kHuge * kHuge;
    if (madvise(reinterpret_cast<void*>(from), 2 * kHuge, MADV_HUGEPAGE) != 0) {
      GTEST_SKIP() << "no transparent huge pages here";
    }
  }
#endif
  textbox::TextModel model;
  model.setText(std::move(bytes));
  model.makeRoomToType();
  ASSERT_TRUE(model.hasRoomToType());
  ASSERT_TRUE(model.text() == expected);

  // Typing at either end moves only the bytes on that side: none.
  const char* end = model.text().data() + model.size();
  model.replace(0, 0, "x");
  EXPECT_EQ(model.text().data() + model.size(), end);
  const char* start = model.text().data();
  model.replace(model.size(), 0, "y");
  EXPECT_EQ(model.text().data(), start);
  ASSERT_EQ(model.size(), c.size + 2);
  EXPECT_TRUE(model.text() == "x" + expected + "y");

  // Growing past the room takes the text, now in a buffer made of handed-over pages, along again.
  model.replace(1, 0, std::string(c.size / 8 + 100, 'z'));
  EXPECT_TRUE(model.text() == "x" + std::string(c.size / 8 + 100, 'z') + expected + "y");
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoomToType,
                         testing::Values(RoomCase{"empty", 0, false}, RoomCase{"short", 100, false},
                                         RoomCase{"below a page", 4000, false},
                                         RoomCase{"few pages", 300'001, false},
                                         RoomCase{"megabytes", 9'000'003, false},
                                         RoomCase{"split by a hint", 9'000'003, true}),
                         caseName<RoomCase>);

// An edit may insert bytes of the text itself, which move while the text changes.
TEST_F(TextModelTest, InsertsItsOwnBytes) {
  model.setText("0123456789");
  model.makeRoomToType();
  model.replace(4, 0, model.text().substr(0, 3));  // the bytes before the edit move
  EXPECT_EQ(model.text(), "0123012456789");
  model.replace(8, 0, model.text().substr(9, 4));  // the bytes after it move
  EXPECT_EQ(model.text(), "01230124678956789");
  ASSERT_TRUE(model.undo().has_value());
  ASSERT_TRUE(model.undo().has_value());
  EXPECT_EQ(model.text(), "0123456789");
}

TEST_F(TextModelTest, SetTextForgetsHistory) {
  model.replace(0, 0, "abc");
  ASSERT_TRUE(model.canUndo());
  model.setText("xyz");
  EXPECT_FALSE(model.canUndo());
  EXPECT_FALSE(model.undo().has_value());
  EXPECT_EQ(model.text(), "xyz");
}

// Every undo gives back the exact bytes before the edit, every redo the bytes after it, and
// the rows always equal a fresh wrap.
TEST_F(TextModelTest, UndoRedoRestoreExactBytes) {
  std::mt19937 rng(7);
  model.setText("start\r\n\0text \xA0 with\rline ends\n"s);
  std::vector<std::string> snapshots{std::string(model.text())};
  for (int i = 0; i < 60; ++i) {
    const auto size = model.text().size();
    const std::size_t pos = std::uniform_int_distribution<std::size_t>(0, size)(rng);
    const std::size_t n =
        std::uniform_int_distribution<std::size_t>(0, std::min<std::size_t>(size - pos, 5))(rng);
    std::string bytes(std::uniform_int_distribution<std::size_t>(0, 4)(rng), '\n');
    for (char& c : bytes) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
    model.replace(pos, n, bytes);
    snapshots.emplace_back(model.text());
    expectRowsMatch();
  }
  for (auto it = snapshots.rbegin() + 1; it != snapshots.rend(); ++it) {
    ASSERT_TRUE(model.undo().has_value());
    ASSERT_EQ(model.text(), *it);
    expectRowsMatch();
  }
  EXPECT_FALSE(model.canUndo());
  for (auto it = snapshots.begin() + 1; it != snapshots.end(); ++it) {
    ASSERT_TRUE(model.redo().has_value());
    ASSERT_EQ(model.text(), *it);
  }
  EXPECT_FALSE(model.canRedo());
  expectRowsMatch();
}

// A whole-text replacement is one step among the others: undo brings back the text and the
// steps before it, redo the new text, byte for byte and with rows as a fresh wrap gives them,
// also when the box was wrapped anew in between.
TEST_F(TextModelTest, WholeReplacementIsOneUndoStep) {
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i);
  model.setText("typed\r\n");
  model.replace(7, 0, "more", EditKind::Typing);
  const std::string before(model.text());
  model.replaceAll(all + all);
  EXPECT_EQ(model.text(), all + all);
  expectRowsMatch();

  textbox::WrapMetrics narrower = model.metrics();
  narrower.width = 30;
  model.setMetrics(narrower);
  ASSERT_TRUE(model.undo().has_value());
  EXPECT_EQ(model.text(), before);
  expectRowsMatch();
  ASSERT_TRUE(model.undo().has_value());
  EXPECT_EQ(model.text(), "typed\r\n");
  EXPECT_FALSE(model.canUndo());

  ASSERT_TRUE(model.redo().has_value());
  ASSERT_TRUE(model.redo().has_value());
  EXPECT_EQ(model.text(), all + all);
  expectRowsMatch();
  EXPECT_FALSE(model.canRedo());
}

// The history keeps at most max(floor, a multiple of the text) bytes: the oldest steps go
// first, while the newest stays even when it alone is larger.
TEST(EditHistoryBound, DropsOldestStepsFirst) {
  textbox::TextModel model;  // no wrapping, so each text is one row
  const std::size_t size = textbox::TextModel::kHistoryFloor * 3 / 8;
  const std::string texts[] = {std::string(size, 'a'), std::string(size, 'b'), std::string(size, 'c'),
                               std::string(size, 'd')};
  model.setText(texts[0]);
  for (int i = 1; i < 4; ++i) model.replaceAll(texts[i]);  // 3 steps of 3/8 of the floor each
  EXPECT_LE(model.historyBytes(), model.historyLimit());
  ASSERT_TRUE(model.undo().has_value());
  EXPECT_EQ(model.text(), texts[2]);
  ASSERT_TRUE(model.undo().has_value());
  EXPECT_EQ(model.text(), texts[1]);
  EXPECT_FALSE(model.canUndo());  // the step back to the first text was dropped

  const std::string huge(textbox::TextModel::kHistoryFloor * 2, 'h');
  model.replaceAll(huge);
  model.replaceAll("");
  EXPECT_GT(model.historyBytes(), model.historyLimit());
  ASSERT_TRUE(model.undo().has_value());
  EXPECT_EQ(model.text().size(), huge.size());
  EXPECT_FALSE(model.canUndo());
}

TEST_F(TextModelTest, NewEditDropsRedo) {
  model.replace(0, 0, "a");
  model.undo();
  ASSERT_TRUE(model.canRedo());
  model.replace(0, 0, "b");
  EXPECT_FALSE(model.canRedo());
}

// Which consecutive edits one undo takes back.
struct MergeCase {
  const char* name;
  std::string start;
  std::vector<textbox::Change> edits;  // removed bytes at pos, then `inserted` copies of 'x'
  std::vector<EditKind> kinds;
  bool closeBetween;
  std::vector<std::string> afterEachUndo;
};

class UndoMerging : public testing::TestWithParam<MergeCase> {};

TEST_P(UndoMerging, GroupsLikeTyping) {
  const MergeCase& c = GetParam();
  textbox::TextModel model;
  model.setText(c.start);
  for (std::size_t i = 0; i < c.edits.size(); ++i) {
    if (c.closeBetween) model.closeUndoStep();
    model.replace(c.edits[i].pos, c.edits[i].removed, std::string(c.edits[i].inserted, 'x'), c.kinds[i]);
  }
  for (const std::string& expected : c.afterEachUndo) {
    ASSERT_TRUE(model.undo().has_value());
    EXPECT_EQ(model.text(), expected);
  }
  EXPECT_FALSE(model.canUndo());
}

// One case a row reads best as a table.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Steps, UndoMerging,
    testing::Values(
        MergeCase{"typing merges", "ab", {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}}, {EditKind::Typing, EditKind::Typing, EditKind::Typing}, false, {"ab"}},
        MergeCase{"typing elsewhere splits", "ab", {{1, 0, 1}, {0, 0, 1}}, {EditKind::Typing, EditKind::Typing}, false, {"axb", "ab"}},
        MergeCase{"caret move splits", "ab", {{1, 0, 1}, {2, 0, 1}}, {EditKind::Typing, EditKind::Typing}, true, {"axb", "ab"}},
        MergeCase{"backspaces merge", "abcd", {{3, 1, 0}, {2, 1, 0}, {1, 1, 0}}, {EditKind::Erasing, EditKind::Erasing, EditKind::Erasing}, false, {"abcd"}},
        MergeCase{"deletes merge", "abcd", {{1, 1, 0}, {1, 1, 0}}, {EditKind::Erasing, EditKind::Erasing}, false, {"abcd"}},
        MergeCase{"typing then erasing", "ab", {{2, 0, 1}, {2, 1, 0}}, {EditKind::Typing, EditKind::Erasing}, false, {"abx", "ab"}},
        MergeCase{"other never merges", "ab", {{2, 0, 1}, {3, 0, 1}}, {EditKind::Other, EditKind::Other}, false, {"abx", "ab"}}),
    caseName<MergeCase>);
// clang-format on

}  // namespace
