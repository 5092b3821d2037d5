// The text box's caret, selection and edit commands, without a widget. Every character is one
// unit wide (line breaks none), so a row of width w holds w characters.
#include "ui/textbox/text_box_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/case_name.h"

using namespace std::string_literals;
using textbox::ChangeSet;
using textbox::Command;
using textbox::TextBoxControl;
using textbox::Where;
using Op = textbox::Command::Op;

namespace {

// Rows in a page for every run and move call unless a test passes its own; the page cases rely on
// 2.
constexpr std::size_t kPageRows = 2;

#ifdef _WIN32
// The break InsertLineBreak is expected to write, CR LF on Windows and LF elsewhere.
const std::string kBreak = "\r\n";
#else
const std::string kBreak = "\n";
#endif

// Every byte advances one unit except LF, which advances none, so a row of width 5 holds 5
// characters and a line break takes no room; tabStop is 4 units.
textbox::WrapMetrics charsPerRow(float width) {
  textbox::WrapMetrics m;
  m.advance.fill(1);
  m.advance['\n'] = 0;
  m.tabStop = 4;
  m.width = width;
  return m;
}

// A control holding `text`, wrapped at `width` characters, with the given selection.
TextBoxControl holding(const std::string& text, std::size_t anchor, std::size_t caret, float width = 100) {
  // The layout comes from setText with these metrics, so the text is laid out before select places
  // anchor and caret.
  TextBoxControl c;
  c.setText(text, charsPerRow(width));
  // select may move a position that falls inside CR LF to the pair's start, as ControlCrLf shows
  // at its end.
  c.select(anchor, caret);
  return c;
}

// ---------------------------------------------------------------------------------------------
// Moves, as the keys give them

struct MoveCase {
  // Handed to caseName to name each instantiated test.
  const char* name;
  std::string text;
  std::size_t anchor;
  std::size_t caret;
  Where where;
  // true runs Op::Select, which keeps the anchor and moves only the caret; false runs Op::Move,
  // which moves both.
  bool select;
  // Row width in characters; 100 keeps every case line a single row.
  float width;
  std::size_t expectedAnchor;
  std::size_t expectedCaret;
};

class ControlMoves : public testing::TestWithParam<MoveCase> {};

// Worked cases: "aaaa bbbb" at width 5 is the rows "aaaa " (0 to 4) and "bbbb" (5 to 8), so
// RowStart from 7 lands on 5 and RowEnd from 1 on the soft break at 5. In "a\nb\nc\nd" a two-row
// page from 0 lands on 4, and a selecting PreviousPage from 3 in "a\nb" stops at 0 with the anchor
// left at 3.
TEST_P(ControlMoves, LandWhereExpected) {
  const MoveCase& m = GetParam();
  TextBoxControl c = holding(m.text, m.anchor, m.caret, m.width);
  c.run(Command{m.select ? Op::Select : Op::Move, m.where}, kPageRows);
  EXPECT_EQ(c.anchor(), m.expectedAnchor);
  EXPECT_EQ(c.caret(), m.expectedCaret);
  // Moves never edit, so the text must come out as it went in.
  EXPECT_EQ(c.text(), m.text);
}

// "aaaa bbbb" at width 5 is the rows "aaaa " and "bbbb"; "a\nb\nc\nd" is four rows.
INSTANTIATE_TEST_SUITE_P(
    Keys, ControlMoves,
    testing::Values(
        MoveCase{"next char", "abc", 1, 1, Where::NextChar, false, 100, 2, 2},
        MoveCase{"previous char at start stays", "abc", 0, 0, Where::PreviousChar, false, 100, 0, 0},
        MoveCase{"next char collapses selection to its end", "abcd", 1, 3, Where::NextChar, false, 100, 3, 3},
        MoveCase{"previous char collapses selection to its start", "abcd", 3, 1, Where::PreviousChar, false,
                 100, 1, 1},
        MoveCase{"select next char extends", "abcd", 1, 2, Where::NextChar, true, 100, 1, 3},
        MoveCase{"select previous char shrinks", "abcd", 1, 3, Where::PreviousChar, true, 100, 1, 2},
        MoveCase{"next char over CR LF", "a\r\nb", 1, 1, Where::NextChar, false, 100, 3, 3},
        MoveCase{"previous char over CR LF", "a\r\nb", 3, 3, Where::PreviousChar, false, 100, 1, 1},
        MoveCase{"select previous char over CR LF", "a\r\nb", 3, 3, Where::PreviousChar, true, 100, 3, 1},
        MoveCase{"next word", "foo bar", 0, 0, Where::NextWord, false, 100, 4, 4},
        MoveCase{"previous word", "foo bar", 6, 6, Where::PreviousWord, false, 100, 4, 4},
        MoveCase{"select next word", "foo bar", 0, 0, Where::NextWord, true, 100, 0, 4},
        MoveCase{"word move drops a selection", "foo bar", 0, 2, Where::NextWord, false, 100, 4, 4},
        MoveCase{"row start of a wrapped row", "aaaa bbbb", 7, 7, Where::RowStart, false, 5, 5, 5},
        MoveCase{"row end at a soft break", "aaaa bbbb", 1, 1, Where::RowEnd, false, 5, 5, 5},
        MoveCase{"row end stops before CR LF", "ab\r\ncd", 0, 0, Where::RowEnd, false, 100, 2, 2},
        MoveCase{"select to row start", "ab\r\ncd", 5, 5, Where::RowStart, true, 100, 5, 4},
        MoveCase{"line start across a wrap", "aaaa bbbb\ncc", 7, 7, Where::LineStart, false, 5, 0, 0},
        MoveCase{"line end across a wrap", "aaaa bbbb\ncc", 1, 1, Where::LineEnd, false, 5, 9, 9},
        MoveCase{"line end stops before CR LF", "ab\r\ncd", 0, 0, Where::LineEnd, false, 100, 2, 2},
        MoveCase{"select to line end", "ab\ncd", 3, 3, Where::LineEnd, true, 100, 3, 5},
        MoveCase{"document start", "ab\ncd", 4, 4, Where::DocumentStart, false, 100, 0, 0},
        MoveCase{"document end", "ab\ncd", 1, 1, Where::DocumentEnd, false, 100, 5, 5},
        MoveCase{"select to document start", "ab\ncd", 4, 4, Where::DocumentStart, true, 100, 4, 0},
        MoveCase{"select to document end", "ab\ncd", 1, 1, Where::DocumentEnd, true, 100, 1, 5},
        MoveCase{"next row", "abc\nabc", 1, 1, Where::NextRow, false, 100, 5, 5},
        MoveCase{"previous row", "abc\nabc", 5, 5, Where::PreviousRow, false, 100, 1, 1},
        MoveCase{"next row of a wrapped line", "aaaaaa", 1, 1, Where::NextRow, false, 3, 4, 4},
        MoveCase{"next row from the last goes to the end", "abc\nabc", 5, 5, Where::NextRow, false, 100, 7,
                 7},
        MoveCase{"previous row from the first goes to the start", "abc", 2, 2, Where::PreviousRow, false, 100,
                 0, 0},
        MoveCase{"select next row", "abc\nabc", 1, 1, Where::NextRow, true, 100, 1, 5},
        MoveCase{"row move drops a selection", "abc\nabc", 0, 1, Where::NextRow, false, 100, 5, 5},
        MoveCase{"next page", "a\nb\nc\nd", 0, 0, Where::NextPage, false, 100, 4, 4},
        MoveCase{"previous page", "a\nb\nc\nd", 6, 6, Where::PreviousPage, false, 100, 2, 2},
        MoveCase{"select next page", "a\nb\nc\nd", 1, 1, Where::NextPage, true, 100, 1, 5},
        MoveCase{"next page past the end", "a\nb", 0, 0, Where::NextPage, false, 100, 3, 3},
        MoveCase{"select previous page past the start", "a\nb", 3, 3, Where::PreviousPage, true, 100, 3, 0}),
    caseName<MoveCase>);

// Offset 5 ends row 0 and starts row 1 alike; the control keeps which row the caret belongs to
// besides its offset. After RowEnd the caret stays on row 0, so RowStart goes back to 0, while
// moveTo(5) puts it on row 1.
TEST(ControlMoves, RowEndAtASoftBreakKeepsTheCaretOnTheUpperRow) {
  TextBoxControl c = holding("aaaa bbbb", 1, 1, 5);
  c.move(Where::RowEnd, false, kPageRows);
  EXPECT_EQ(c.caret(), 5u);
  EXPECT_EQ(c.caretRow(), 0u);  // offset 5 starts row 1, but the caret is drawn at row 0's end
  c.move(Where::RowStart, false, kPageRows);
  EXPECT_EQ(c.caret(), 0u);
  c.moveTo(5, false);
  EXPECT_EQ(c.caretRow(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Up and Down keep to the x where they started

TEST(ControlGoalX, KeptAcrossVerticalMovesAndDroppedByOthers) {
  // Lines are "abcdef" at 0 to 5, "ab" at 7 to 8 and "abcdef" at 10 to 15; the caret starts at x
  // 5.
  TextBoxControl c = holding("abcdef\nab\nabcdef", 5, 5);
  // The short line has no x 5, so the caret stops at its end, 9, but the goal of x 5 is
  // remembered.
  c.move(Where::NextRow, false, kPageRows);
  EXPECT_EQ(c.caret(), 9u);  // the short line's end
  c.move(Where::NextRow, false, kPageRows);
  EXPECT_EQ(c.caret(), 15u);  // back at x 5
  c.move(Where::PreviousRow, true, kPageRows);
  EXPECT_EQ(c.anchor(), 15u);
  EXPECT_EQ(c.caret(), 9u);
  // PreviousPage with a one-row page moves a single row and still aims for x 5, giving 5.
  c.move(Where::PreviousPage, false, 1);  // a page of one row keeps it too
  EXPECT_EQ(c.caret(), 5u);

  // Placing the caret directly resets the goal to its own x, 2, so the next row lands on 10 + 2 =
  // 12.
  c.moveTo(9, false);  // a click, at x 2
  c.move(Where::NextRow, false, kPageRows);
  EXPECT_EQ(c.caret(), 12u);

  // A horizontal move resets the goal too: x 1, so the row above gives 7 + 1 = 8.
  c.move(Where::PreviousChar, false, kPageRows);  // x 1
  c.move(Where::PreviousRow, false, kPageRows);
  EXPECT_EQ(c.caret(), 8u);

  c.moveTo(5, false);
  c.move(Where::NextRow, false, kPageRows);  // x 5 becomes the goal again
  // After typing the text is "abcdef\nabX\nabcdef" with the caret at 10, x 3; the third line now
  // starts at 11, so 11 + 3 = 14.
  c.type("X");                               // an edit drops it
  c.move(Where::NextRow, false, kPageRows);
  EXPECT_EQ(c.text(), "abcdef\nabX\nabcdef");
  EXPECT_EQ(c.caret(), 14u);  // x 3, right of the X
}

// ---------------------------------------------------------------------------------------------
// Edits

struct EditCase {
  const char* name;
  std::string text;
  std::size_t anchor;
  std::size_t caret;
  // Runs one edit on the prepared control; the returned ChangeSet is not looked at here, only the
  // text and caret afterwards.
  std::function<ChangeSet(TextBoxControl&)> edit;
  std::string expected;
  std::size_t expectedCaret;
};

// Erase removes the selection when there is one, otherwise the span from the caret to where
// `where` would move it.
ChangeSet erase(TextBoxControl& c, Where where) { return c.run(Command{Op::Erase, where}, kPageRows); }

class ControlEdits : public testing::TestWithParam<EditCase> {};

// Worked cases: erasing a word back from 6 in "one two" removes "tw" from 4, giving "one o";
// replace(2, 99, "Z") clamps its length to the text's end; replace(99, ...) clamps the position
// and appends; a CR typed before an LF makes a pair, and the caret stays before that pair, at 1.
TEST_P(ControlEdits, ChangeTextAndCaret) {
  const EditCase& e = GetParam();
  TextBoxControl c = holding(e.text, e.anchor, e.caret);
  e.edit(c);
  EXPECT_EQ(c.text(), e.expected);
  EXPECT_EQ(c.caret(), e.expectedCaret);
  // No edit leaves a selection, so the anchor must meet the caret.
  EXPECT_EQ(c.anchor(), e.expectedCaret);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ControlEdits,
    testing::Values(
        EditCase{"delete", "abc", 1, 1, [](auto& c) { return erase(c, Where::NextChar); }, "ac", 1},
        EditCase{"delete at end does nothing", "abc", 3, 3, [](auto& c) { return erase(c, Where::NextChar); },
                 "abc", 3},
        EditCase{"backspace", "abc", 1, 1, [](auto& c) { return erase(c, Where::PreviousChar); }, "bc", 0},
        EditCase{"backspace at start does nothing", "abc", 0, 0,
                 [](auto& c) { return erase(c, Where::PreviousChar); }, "abc", 0},
        EditCase{"delete takes CR LF whole", "a\r\nb", 1, 1,
                 [](auto& c) { return erase(c, Where::NextChar); }, "ab", 1},
        EditCase{"backspace takes CR LF whole", "a\r\nb", 3, 3,
                 [](auto& c) { return erase(c, Where::PreviousChar); }, "ab", 1},
        EditCase{"backspace takes a lone CR", "a\rb", 2, 2,
                 [](auto& c) { return erase(c, Where::PreviousChar); }, "ab", 1},
        EditCase{"erase word back", "one two", 6, 6, [](auto& c) { return erase(c, Where::PreviousWord); },
                 "one o", 4},
        EditCase{"erase word forward", "one two", 0, 0, [](auto& c) { return erase(c, Where::NextWord); },
                 "two", 0},
        EditCase{"erase to row end keeps the line break", "one two\r\nthree", 4, 4,
                 [](auto& c) { return erase(c, Where::RowEnd); }, "one \r\nthree", 4},
        EditCase{"erase takes the selection instead", "abcdef", 1, 4,
                 [](auto& c) { return erase(c, Where::PreviousChar); }, "aef", 1},
        EditCase{"erase word takes the selection instead", "one two", 5, 2,
                 [](auto& c) { return erase(c, Where::NextWord); }, "onwo", 2},
        EditCase{"insert replaces the selection", "abcdef", 4, 1, [](auto& c) { return c.insert("XY"); },
                 "aXYef", 3},
        EditCase{"type replaces the selection", "abcdef", 1, 4, [](auto& c) { return c.type("Z"); }, "aZef",
                 2},
        EditCase{"type at the caret", "ac", 1, 1, [](auto& c) { return c.type("b"); }, "abc", 2},
        EditCase{"line break", "ab", 1, 1,
                 [](auto& c) { return c.run(Command{Op::InsertLineBreak}, kPageRows); }, "a" + kBreak + "b",
                 1 + kBreak.size()},
        EditCase{"delete selection", "abc", 0, 2, [](auto& c) { return c.deleteSelection(); }, "c", 0},
        EditCase{"delete selection without one does nothing", "abc", 2, 2,
                 [](auto& c) { return c.deleteSelection(); }, "abc", 2},
        EditCase{"replace is clamped to the text", "abc", 0, 0, [](auto& c) { return c.replace(2, 99, "Z"); },
                 "abZ", 3},
        EditCase{"replace past the end appends", "abc", 0, 0, [](auto& c) { return c.replace(99, 1, "Z"); },
                 "abcZ", 4},
        EditCase{"a CR typed before LF puts the caret before the pair", "a\nb", 1, 1,
                 [](auto& c) { return c.type("\r"); }, "a\r\nb", 1},
        EditCase{"select all then type", "abc", 1, 1,
                 [](auto& c) {
                   // SelectAll covers all of "abc", so the typed "x" replaces it and the caret
                   // ends at 1.
                   c.run(Command{Op::SelectAll}, kPageRows);
                   return c.type("x");
                 },
                 "x", 1}),
    caseName<EditCase>);

// ---------------------------------------------------------------------------------------------
// Undo and redo

TEST(ControlHistory, TypingIsOneStepAndUndoPlacesTheCaretAfterTheRestoredText) {
  // Three typed keys in a row merge into one undo step, so a single undo removes all of "abc" and
  // puts the caret back at 6.
  TextBoxControl c = holding("start ", 6, 6);
  for (const char* k : {"a", "b", "c"}) c.type(k);
  c.undo();
  EXPECT_EQ(c.text(), "start ");
  EXPECT_EQ(c.caret(), 6u);
  c.redo();
  EXPECT_EQ(c.text(), "start abc");
  EXPECT_EQ(c.caret(), 9u);
  EXPECT_FALSE(c.hasSelection());
}

// Typing over a selection is a single step; undo puts "hello" back with the caret after it at 5
// and no selection restored, and redo leaves the caret after the X, at 1.
TEST(ControlHistory, UndoOfTypingOverASelectionRestoresTheTextWithTheCaretAfterIt) {
  TextBoxControl c = holding("hello world", 0, 5);
  c.type("X");
  EXPECT_EQ(c.text(), "X world");
  c.undo();
  EXPECT_EQ(c.text(), "hello world");
  EXPECT_EQ(c.caret(), 5u);
  EXPECT_FALSE(c.hasSelection());
  c.redo();
  EXPECT_EQ(c.text(), "X world");
  EXPECT_EQ(c.caret(), 1u);
  EXPECT_FALSE(c.hasSelection());
}

// Two Backspaces in a row merge into one step removing "cd"; the move to the start closes that
// step, so the Delete of "a" is a step of its own.
TEST(ControlHistory, ErasingMergesAndAMoveStartsANewStep) {
  TextBoxControl c = holding("abcd", 4, 4);
  erase(c, Where::PreviousChar);
  erase(c, Where::PreviousChar);
  EXPECT_EQ(c.text(), "ab");
  c.move(Where::DocumentStart, false, kPageRows);
  erase(c, Where::NextChar);
  EXPECT_EQ(c.text(), "b");
  c.undo();
  EXPECT_EQ(c.text(), "ab");
  EXPECT_EQ(c.caret(), 1u);
  c.undo();
  EXPECT_EQ(c.text(), "abcd");
  EXPECT_EQ(c.caret(), 4u);
  // An undo with nothing left reports no text change and leaves the text alone.
  EXPECT_FALSE(c.undo().textChanged());  // nothing left
  EXPECT_EQ(c.text(), "abcd");
  // Each redo replays one step in order: first "cd" goes again, then "a", leaving the caret at 0.
  c.redo();
  c.redo();
  EXPECT_EQ(c.text(), "b");
  EXPECT_EQ(c.caret(), 0u);
}

TEST(ControlHistory, NewTextForgetsTheHistory) {
  // setText drops the undo history, so the typed "a" can no longer be undone.
  TextBoxControl c = holding("", 0, 0);
  c.type("a");
  c.setText("b", charsPerRow(100));
  EXPECT_FALSE(c.undo().textChanged());
  EXPECT_EQ(c.text(), "b");
}

// ---------------------------------------------------------------------------------------------
// The caret never splits CR LF

TEST(ControlCrLf, NoCommandLeavesTheCaretOrAnchorInsideAPair) {
  // CR LF pairs sit at 0 to 1, 2 to 3, 6 to 7 and 11 to 12, so offsets 1, 3, 7 and 12 would split
  // one; width 3 adds soft row breaks to the mix.
  const std::string text = "\r\n\r\nab\r\n cd\r\n";
  const auto splits = [&](std::size_t p) {
    return p > 0 && p < text.size() && text[p - 1] == '\r' && text[p] == '\n';
  };
  // Every start offset is tried, including ones inside a pair, which holding moves off; every
  // Where value up to DocumentEnd is tried, with and without selecting.
  for (std::size_t from = 0; from <= text.size(); ++from) {
    for (int w = 0; w <= static_cast<int>(Where::DocumentEnd); ++w) {
      for (const bool select : {false, true}) {
        TextBoxControl c = holding(text, from, from, 3);
        c.move(static_cast<Where>(w), select, kPageRows);
        EXPECT_FALSE(splits(c.caret())) << "from " << from << " where " << w;
        EXPECT_FALSE(splits(c.anchor())) << "from " << from << " where " << w;
      }
    }
  }
  // Both ends of select(1, 3) fall inside pairs and each moves to its pair's start, 0 and 2.
  TextBoxControl c = holding(text, 1, 3);
  EXPECT_EQ(c.anchor(), 0u);
  EXPECT_EQ(c.caret(), 2u);
}

// ---------------------------------------------------------------------------------------------
// What each command reports

TEST(ControlReport, TypingAndErasingReportTheEditAndWhatItRemoved) {
  // Typing X at 1 reports an edit at 1 removing 0 and inserting 1 byte, with no removed text; the
  // caret moved and was placed for the view to show it.
  TextBoxControl c = holding("ab", 1, 1);
  const ChangeSet typed = c.type("X");
  ASSERT_TRUE(typed.edit.has_value());
  EXPECT_EQ(typed.edit->pos, 1u);
  EXPECT_EQ(typed.edit->removed, 0u);
  EXPECT_EQ(typed.edit->inserted, 1u);
  EXPECT_EQ(typed.removed, ""s);
  EXPECT_TRUE(typed.caretMoved);
  EXPECT_TRUE(typed.caretPlaced);
  EXPECT_FALSE(typed.selectionChanged);
  EXPECT_FALSE(typed.replaced);

  // Backspace right after typing removes that X, and the report carries the removed byte itself.
  const ChangeSet erased = erase(c, Where::PreviousChar);
  ASSERT_TRUE(erased.edit.has_value());
  EXPECT_EQ(erased.edit->pos, 1u);
  EXPECT_EQ(erased.edit->removed, 1u);
  EXPECT_EQ(erased.edit->inserted, 0u);
  EXPECT_EQ(erased.removed, "X"s);

  c.select(0, 2);
  // The undo reinserts the X, so its report inserts one byte and removes nothing; the selection
  // just made does not change what undo does.
  const ChangeSet undone = c.undo();  // puts the X back in
  ASSERT_TRUE(undone.edit.has_value());
  EXPECT_EQ(undone.edit->inserted, 1u);
  EXPECT_EQ(undone.removed, ""s);

  // With removed text no longer kept, the report still counts the two removed bytes but carries no
  // text for them.
  c.setKeepsRemovedText(false);
  const ChangeSet replaced = c.replace(0, 2, "Q");
  EXPECT_EQ(replaced.edit->removed, 2u);
  EXPECT_FALSE(replaced.removed.has_value());
}

TEST(ControlReport, MovesReportCaretAndSelectionOnlyWhenTheyChange) {
  TextBoxControl c = holding("abc", 0, 0);
  // Moves must leave this counter alone; the check comes at the end, after every kind of move
  // below.
  const std::uint64_t generation = c.generation();

  // At offset 0 PreviousChar changes nothing, yet caretPlaced is still reported.
  const ChangeSet still = c.move(Where::PreviousChar, false, kPageRows);
  EXPECT_TRUE(still.caretPlaced);  // the view still brings the caret into sight
  EXPECT_FALSE(still.caretMoved);
  EXPECT_FALSE(still.selectionChanged);
  EXPECT_FALSE(still.textChanged());

  const ChangeSet moved = c.move(Where::NextChar, false, kPageRows);
  EXPECT_TRUE(moved.caretMoved);
  EXPECT_FALSE(moved.selectionChanged);  // none before, none after

  const ChangeSet selected = c.move(Where::NextChar, true, kPageRows);
  EXPECT_TRUE(selected.caretMoved);
  EXPECT_TRUE(selected.selectionChanged);

  // The caret is already at 2, so only the selection from 1 changes.
  const ChangeSet collapsed = c.moveTo(2, false);  // a click at the caret drops the selection
  EXPECT_FALSE(collapsed.caretMoved);
  EXPECT_TRUE(collapsed.selectionChanged);

  EXPECT_EQ(c.generation(), generation);
  // In one-line text the row move scrolls nothing.
  EXPECT_EQ(c.move(Where::NextRow, false, kPageRows).scrollRows, 0);
}

TEST(ControlReport, PageMovesScrollByAPage) {
  TextBoxControl c = holding("a\nb\nc\nd\ne", 0, 0);
  // A page move scrolls by the page size passed in, down for NextPage and up for PreviousPage,
  // whether or not it selects.
  EXPECT_EQ(c.move(Where::NextPage, false, 3).scrollRows, 3);
  EXPECT_EQ(c.move(Where::PreviousPage, true, 3).scrollRows, -3);
}

TEST(ControlReport, NewTextReportsTheOldOneAndADroppedSelection) {
  TextBoxControl c = holding("old", 1, 3);
  const std::uint64_t generation = c.generation();
  // New text reports a replacement carrying the old text, drops the selection from 1 to 3 and puts
  // the caret at 0; the generation rises. A second setText has no selection left to drop.
  const ChangeSet s = c.setText("new", charsPerRow(100));
  EXPECT_TRUE(s.replaced);
  EXPECT_TRUE(s.textChanged());
  EXPECT_EQ(s.removed, "old"s);
  EXPECT_TRUE(s.selectionChanged);
  EXPECT_TRUE(s.caretMoved);
  EXPECT_EQ(c.caret(), 0u);
  EXPECT_EQ(c.anchor(), 0u);
  EXPECT_GT(c.generation(), generation);
  EXPECT_FALSE(c.setText("newer", charsPerRow(100)).selectionChanged);
}

}  // namespace
