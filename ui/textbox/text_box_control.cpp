/*
 * Turns the user's commands into caret, selection and text changes on a TextModel, and reports
 * each as a ChangeSet. run() hands each command to move(), erase(), selectAll(), insert(), undo()
 * or redo(). Moves resolve an offset through target() and rowTarget(), then place the caret
 * through moveTo() and select(). Edits go through edit() or stepHistory() and then edited(), while
 * whole-text replacements go through replaced(); both end in textChanged(), which bumps
 * generation_ and collapses the selection at the new caret. Bytes about to be removed are copied
 * by keptRemoved() before the model changes them, because they are gone afterwards.
 */
#include "ui/textbox/text_box_control.h"

#include <algorithm>

#include "ui/textbox/text_nav.h"

namespace textbox {
namespace {

// What Enter inserts: the platform's own line break.
#ifdef _WIN32
constexpr std::string_view kLineBreak = "\r\n";
#else
constexpr std::string_view kLineBreak = "\n";
#endif

// Rows a vertical move goes down (negative: up); 0 for the other moves.
std::ptrdiff_t rowsOf(Where where, std::size_t pageRows) {
  // A page move goes pageRows rows, so with pageRows 20, NextPage gives 20 and PreviousPage gives
  // -20.
  const auto page = static_cast<std::ptrdiff_t>(pageRows);
  switch (where) {
    case Where::NextRow: return 1;
    case Where::PreviousRow: return -1;
    case Where::NextPage: return page;
    case Where::PreviousPage: return -page;
    default: return 0;
  }
}

}  // namespace

std::pair<std::size_t, std::size_t> TextBoxControl::selection() const { return std::minmax(anchor_, caret_); }

// ---------------------------------------------------------------------------------------------
// Commands

ChangeSet TextBoxControl::run(const Command& c, std::size_t pageRows) {
  switch (c.op) {
    case Command::Op::Move: return move(c.where, false, pageRows);
    case Command::Op::Select: return move(c.where, true, pageRows);
    case Command::Op::Erase: return erase(c.where);
    case Command::Op::SelectAll: return selectAll();
    case Command::Op::InsertLineBreak: return insert(kLineBreak);
    case Command::Op::Undo: return undo();
    case Command::Op::Redo: return redo();
  }
  // Reached only when op holds a value outside the enumerators; the result is an empty ChangeSet,
  // so nothing changes.
  return {};
}

ChangeSet TextBoxControl::move(Where where, bool select, std::size_t pageRows) {
  // Vertical moves skip target() so that they can keep goalX_ across a run of Up and Down.
  if (const std::ptrdiff_t rows = rowsOf(where, pageRows); rows != 0) return moveVertically(rows, select);
  // An arrow without Shift first collapses a selection to its side.
  if (!select && hasSelection() && (where == Where::NextChar || where == Where::PreviousChar)) {
    const auto [b, e] = selection();
    // Right lands on the selection's end and Left on its begin, without going one character
    // further: with [3, 7) selected, Right puts the caret at 7.
    return moveTo(where == Where::NextChar ? e : b, false);
  }
  const auto [pos, atRowEnd] = target(where, pageRows);
  return moveTo(pos, select, atRowEnd);
}

ChangeSet TextBoxControl::erase(Where where) {
  // With a selection, any erase deletes exactly the selection, whatever `where` is.
  if (hasSelection()) return deleteSelection();
  // A pageRows of 1 makes an erase toward a page go only one row.
  const std::size_t to = target(where, 1).first;
  // Ordering the two ends lets backward erases work: caret 5 and PreviousWord at 2 give [2, 5).
  const auto [b, e] = std::minmax(caret_, to);
  // At the text's start or end there is nothing to erase, and no empty undo step is made.
  if (b == e) return {};
  return edit(b, e - b, {}, EditKind::Erasing);
}

// Where `where` lies from the caret, and whether the caret there is drawn at the end of the
// upper row of a soft break.
std::pair<std::size_t, bool> TextBoxControl::target(Where where, std::size_t pageRows) const {
  const std::string_view t = text();
  switch (where) {
    case Where::NextChar: return {nextChar(t, caret_), false};
    case Where::PreviousChar: return {prevChar(t, caret_), false};
    case Where::NextWord: return {nextWord(t, caret_), false};
    case Where::PreviousWord: return {prevWord(t, caret_), false};
    case Where::RowStart: return {rows().rowStart(caretRow()), false};
    case Where::RowEnd: {
      const std::size_t row = caretRow();
      // The flag keeps a caret at a soft break drawn on this row and not at the start of the next
      // one.
      return {rowContentEnd(row), endsSoftly(row)};
    }
    case Where::LineStart: return {lineAt(t, caret_).first, false};
    case Where::LineEnd: {
      const std::size_t lineEnd = lineAt(t, caret_).second;
      // Stops before the '\n'. For a CR LF this offset lies between the two bytes, and select()'s
      // snapBack moves it off.
      return {lineEnd > 0 && t[lineEnd - 1] == '\n' ? lineEnd - 1 : lineEnd, false};
    }
    case Where::DocumentStart: return {0, false};
    case Where::DocumentEnd: return {t.size(), false};
    case Where::NextRow:
    case Where::PreviousRow:
    case Where::NextPage:
    case Where::PreviousPage: break;
  }
  const std::size_t row = caretRow();
  // Erase reaches this point too; it uses the caret's current x, not goalX_.
  return rowTarget(static_cast<std::ptrdiff_t>(row) + rowsOf(where, pageRows), xOf(row, caret_));
}

// The offset nearest to `x` in `row`, or the text's start or end when the row lies beyond it.
std::pair<std::size_t, bool> TextBoxControl::rowTarget(std::ptrdiff_t row, float x) const {
  // A row above the first one clamps to the text's start: row 2 with PreviousPage by 20 gives row
  // -18, so offset 0. A row below the last one clamps to the end.
  if (row < 0) return {0, false};
  if (!rows().hasRow(static_cast<std::size_t>(row))) return {text().size(), false};
  return offsetInRow(static_cast<std::size_t>(row), x);
}

ChangeSet TextBoxControl::moveVertically(std::ptrdiff_t rows, bool select) {
  const std::size_t row = caretRow();
  // Only the first move of a run takes x from the caret. moveTo() resets goalX_ through select(),
  // so it is restored below; a short row in between therefore does not pull the caret left for
  // good.
  if (goalX_ < 0) goalX_ = xOf(row, caret_);
  const float goal = goalX_;
  const auto [pos, atRowEnd] = rowTarget(static_cast<std::ptrdiff_t>(row) + rows, goal);
  ChangeSet s = moveTo(pos, select, atRowEnd);
  goalX_ = goal;  // kept for the next Up or Down
  // Only moves of more than one row scroll the view by rows; a single row relies on caretPlaced.
  if (rows > 1 || rows < -1) s.scrollRows = rows;
  return s;
}

ChangeSet TextBoxControl::moveTo(std::size_t pos, bool select, bool atRowEnd) {
  // Without select, the anchor goes to pos too, which collapses the selection.
  return this->select(select ? anchor_ : pos, pos, atRowEnd);
}

ChangeSet TextBoxControl::select(std::size_t anchor, std::size_t caret, bool atRowEnd) {
  const std::string_view t = text();
  // Clamping, then snapping, keeps both ends inside the text and out of the middle of a CR LF.
  anchor = snapBack(t, std::min(anchor, t.size()));
  caret = snapBack(t, std::min(caret, t.size()));
  const auto oldSelection = selection();
  const bool hadSelection = hasSelection();
  const std::size_t oldCaret = caret_;
  anchor_ = anchor;
  caret_ = caret;
  caretAtRowEnd_ = atRowEnd;
  goalX_ = -1;
  // Closing the step makes typing after a move start a new undo step instead of merging into the
  // last one.
  model_.closeUndoStep();
  ChangeSet s;
  s.caretPlaced = true;
  s.caretMoved = oldCaret != caret_;
  // When no selection exists before or after, a plain caret move changes the empty pair but
  // reports no selection change.
  s.selectionChanged = oldSelection != selection() && (hadSelection || hasSelection());
  return s;
}

// ---------------------------------------------------------------------------------------------
// Editing

ChangeSet TextBoxControl::setText(std::string bytes, const WrapMetrics& m) {
  // The old text is copied before the model drops it.
  std::optional<std::string> removed = keptRemoved(0, text().size());
  // This is read before the change, because textChanged() collapses the selection.
  const bool hadSelection = hasSelection();
  model_.setText(std::move(bytes), m);
  return replaced(hadSelection, std::move(removed));
}

TextBoxControl::Replacement TextBoxControl::prepareReplacement(std::string bytes, const WrapMetrics& m) {
  Replacement r;
  // Copying here keeps commitReplacement() free of allocations, so it can be noexcept.
  r.removed = keptRemoved(0, text().size());
  r.model = model_.prepareReplacement(std::move(bytes), m);
  return r;
}

ChangeSet TextBoxControl::commitReplacement(Replacement&& r) noexcept {
  const bool hadSelection = hasSelection();
  model_.commitReplacement(std::move(r.model));
  return replaced(hadSelection, std::move(r.removed));
}

// After the whole text was replaced: the caret at the start.
ChangeSet TextBoxControl::replaced(bool hadSelection, std::optional<std::string> removed) noexcept {
  ChangeSet s = textChanged(0, std::move(removed));
  s.replaced = true;
  // Caret and anchor both end at 0, so the selection changed only if there was one.
  s.selectionChanged = hadSelection;
  return s;
}

ChangeSet TextBoxControl::type(std::string_view bytes) {
  // With a selection, typed bytes replace it as an Other edit, not merged with earlier typing.
  if (hasSelection()) return insert(bytes);
  return edit(caret_, 0, bytes, EditKind::Typing);
}

ChangeSet TextBoxControl::replace(std::size_t pos, std::size_t n, std::string_view bytes, EditKind kind) {
  const std::size_t size = text().size();
  pos = std::min(pos, size);
  // Both ends are clamped: on a 6-byte text, pos 4 with n 5 removes 2 bytes, and pos 10 becomes 6
  // with n 0.
  return edit(pos, std::min(n, size - pos), bytes, kind);
}

ChangeSet TextBoxControl::replaceSelection(std::string_view bytes, EditKind kind) {
  const auto [b, e] = selection();
  return edit(b, e - b, bytes, kind);
}

ChangeSet TextBoxControl::deleteSelection() {
  // Without a selection there is no empty edit and no undo step.
  if (!hasSelection()) return {};
  return insert({});
}

ChangeSet TextBoxControl::undo() { return stepHistory(true); }

ChangeSet TextBoxControl::redo() { return stepHistory(false); }

ChangeSet TextBoxControl::stepHistory(bool undo) {
  // Peeks at the step to learn the range it will remove, so those bytes are copied while they
  // still exist.
  const auto next = undo ? model_.nextUndo() : model_.nextRedo();
  if (!next) return {};
  std::optional<std::string> removed = keptRemoved(next->pos, next->removed);
  const auto c = undo ? model_.undo() : model_.redo();
  // If the model then applies nothing, the result reports no change.
  if (!c) return {};
  return edited(*c, std::move(removed));
}

ChangeSet TextBoxControl::edit(std::size_t pos, std::size_t n, std::string_view bytes, EditKind kind) {
  std::optional<std::string> removed = keptRemoved(pos, n);
  const Change c = model_.replace(pos, n, bytes, kind);
  return edited(c, std::move(removed));
}

// The caret goes to just after what was inserted.
ChangeSet TextBoxControl::edited(const Change& c, std::optional<std::string> removed) {
  // The end of the insertion can fall inside a CR LF, for example when "a\r" is inserted just
  // before a "\n"; snapBack moves the caret off it.
  ChangeSet s = textChanged(snapBack(text(), c.pos + c.inserted), std::move(removed));
  s.edit = c;
  s.caretPlaced = true;
  return s;
}

ChangeSet TextBoxControl::textChanged(std::size_t caret, std::optional<std::string> removed) noexcept {
  // Anything that captured the generation, such as the primary selection, can compare it to learn
  // that the text changed.
  ++generation_;
  caret_ = anchor_ = caret;
  caretAtRowEnd_ = false;
  goalX_ = -1;
  ChangeSet s;
  s.removed = std::move(removed);
  s.caretMoved = true;
  return s;
}

std::optional<std::string> TextBoxControl::keptRemoved(std::size_t pos, std::size_t n) const {
  // When keeping is off, no copy is made and removed stays empty.
  if (!keepRemoved_) return std::nullopt;
  return std::string(text().substr(pos, n));
}

// ---------------------------------------------------------------------------------------------
// Geometry

bool TextBoxControl::endsSoftly(std::size_t row) const {
  // The last row never ends softly. Otherwise the row wraps when the byte before the next row's
  // start is not a '\n'.
  return rows().hasRow(row + 1) && text()[rows().rowStart(row + 1) - 1] != '\n';
}

std::size_t TextBoxControl::rowContentEnd(std::size_t row) const {
  const std::string_view t = text();
  const std::size_t start = rows().rowStart(row);
  std::size_t end = rows().rowEnd(row);
  // Strips the row's line break, LF then CR: a row "ab\r\n" at offset 0 has end 4 and content end
  // 2.
  if (end > start && t[end - 1] == '\n') {
    --end;
    if (end > start && t[end - 1] == '\r') --end;
  }
  return end;
}

std::size_t TextBoxControl::caretRow() const {
  const std::size_t row = rows().rowOf(caret_);
  // An offset that starts row r is drawn at the end of row r-1 only when it was placed there with
  // atRowEnd and row r-1 wraps softly.
  if (caretAtRowEnd_ && row > 0 && rows().rowStart(row) == caret_ && endsSoftly(row - 1)) return row - 1;
  return row;
}

float TextBoxControl::xOf(std::size_t row, std::size_t offset) const {
  const std::string_view t = text();
  float x = 0;
  for (std::size_t i = rows().rowStart(row); i < offset && i < t.size(); ++i) {
    // charWidth gets the running x, so a character's width may depend on where it starts.
    x += charWidth(metrics(), t, i, x);
  }
  return x;
}

std::pair<std::size_t, bool> TextBoxControl::offsetInRow(std::size_t row, float x) const {
  const std::string_view t = text();
  const std::size_t end = rowContentEnd(row);
  float cx = 0;
  for (std::size_t i = rows().rowStart(row); i < end; ++i) {
    const float w = charWidth(metrics(), t, i, cx);
    // Returns i when x falls in the left half of character i. With a first width of 10, x 4 gives
    // offset 0 and x 6 moves on to the next character.
    if (x < cx + w / 2) return {i, false};
    cx += w;
  }
  // An x past the whole row gives the row's content end, flagged when the row wraps softly so that
  // the caret stays on this row.
  return {end, endsSoftly(row)};
}

}  // namespace textbox
