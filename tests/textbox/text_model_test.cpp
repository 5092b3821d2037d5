#include "ui/textbox/text_model.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "wrap_reference.h"

#include "support/case_name.h"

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
  std::vector<std::string> snapshots{model.text()};
  for (int i = 0; i < 60; ++i) {
    const auto size = model.text().size();
    const std::size_t pos = std::uniform_int_distribution<std::size_t>(0, size)(rng);
    const std::size_t n =
        std::uniform_int_distribution<std::size_t>(0, std::min<std::size_t>(size - pos, 5))(rng);
    std::string bytes(std::uniform_int_distribution<std::size_t>(0, 4)(rng), '\n');
    for (char& c : bytes) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
    model.replace(pos, n, bytes);
    snapshots.push_back(model.text());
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
