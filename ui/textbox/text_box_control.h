// The text box without a widget: the text, its caret, anchor and the x that Up and Down keep
// to, and every move and edit a user makes. Each command returns a ChangeSet saying what it
// changed, so that the widget repaints, scrolls, emits signals and tells screen readers from
// one report. Offsets are byte offsets, which are character offsets; a CR LF pair is one line
// break that the caret never splits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/textbox/text_model.h"

namespace textbox {

// Where a move or an erase goes from the caret. Rows are the visual rows of the wrapped text,
// lines run from one line break to the next.
enum class Where {
  NextChar,
  PreviousChar,
  NextWord,
  PreviousWord,
  NextRow,
  PreviousRow,
  NextPage,
  PreviousPage,
  RowStart,
  RowEnd,
  LineStart,
  LineEnd,
  DocumentStart,
  DocumentEnd,
};

// A command as a key gives it.
struct Command {
  enum class Op {
    Move,    // the caret to `where`, collapsing the selection
    Select,  // the caret to `where`, keeping the anchor
    Erase,   // from the caret to `where`, or the selection when there is one
    SelectAll,
    InsertLineBreak,
    Undo,
    Redo,
  };
  Op op;
  Where where = Where::NextChar;
};

// What a command changed.
struct ChangeSet {
  // The text was edited: [pos, pos + removed) became [pos, pos + inserted).
  std::optional<Change> edit;
  // The whole text was set anew, with no undo history, or replaced as one undo step.
  bool replaced = false;
  // What the edit or the new text removed, kept only while keepsRemovedText() is on.
  std::optional<std::string> removed;
  // The caret moved to another offset; an edit counts as moving it, to just after the edit.
  bool caretMoved = false;
  // The selected range changed, other than by an edit or a new text, and there is or was one.
  bool selectionChanged = false;
  // The caret was placed, even where it already was, so the view should bring it into sight.
  bool caretPlaced = false;
  // A page move: the view scrolls by this many rows along with the caret.
  std::ptrdiff_t scrollRows = 0;

  bool textChanged() const { return edit.has_value() || replaced; }
};

class TextBoxControl {
 public:
  const TextModel& model() const { return model_; }
  std::string_view text() const { return model_.text(); }
  const RowLayout& rows() const { return model_.rows(); }
  const WrapMetrics& metrics() const { return model_.metrics(); }

  std::size_t caret() const { return caret_; }
  std::size_t anchor() const { return anchor_; }
  bool hasSelection() const { return caret_ != anchor_; }
  // The selection as [begin, end).
  std::pair<std::size_t, std::size_t> selection() const;
  // Counts changes of the text, so that what was taken from it can tell it is out of date.
  std::uint64_t generation() const { return generation_; }

  // Whether changes keep the removed bytes in ChangeSet::removed (they cost a copy).
  bool keepsRemovedText() const { return keepRemoved_; }
  void setKeepsRemovedText(bool on) { keepRemoved_ = on; }

  // Wraps the text again. Strong guarantee.
  void setMetrics(const WrapMetrics& m) { model_.setMetrics(m); }
  // Room for typing into a huge text, made in idle time (see TextModel).
  void makeRoomToType() { model_.makeRoomToType(); }
  // Replaces the whole text, forgetting the history; the caret goes to the start. Throws
  // std::bad_alloc, leaving everything as it was, when memory runs out.
  ChangeSet setText(std::string bytes, const WrapMetrics& m);

  // A whole new text readied to replace the current one as one undo step.
  struct Replacement {
    TextModel::Replacement model;
    std::optional<std::string> removed;
  };
  // Replacing the whole text in two parts, so that several boxes can change together:
  // prepareReplacement() takes all the memory needed and may throw std::bad_alloc, changing
  // nothing; commitReplacement() cannot fail. The caret goes to the start. Commit before any
  // other change.
  Replacement prepareReplacement(std::string bytes, const WrapMetrics& m);
  ChangeSet commitReplacement(Replacement&& r) noexcept;

  // Every command below gives the strong guarantee: if memory runs out, it throws
  // std::bad_alloc and nothing changed.
  ChangeSet run(const Command& c, std::size_t pageRows);
  ChangeSet move(Where where, bool select, std::size_t pageRows);
  ChangeSet erase(Where where);
  ChangeSet selectAll() { return select(0, text().size()); }
  // Places the caret (snapped off the middle of a CR LF), keeping the anchor to select.
  // `atRowEnd` draws a caret at a soft row break at the end of the upper row.
  ChangeSet moveTo(std::size_t pos, bool select, bool atRowEnd = false);
  ChangeSet select(std::size_t anchor, std::size_t caret, bool atRowEnd = false);
  // Inserts in place of the selection.
  ChangeSet insert(std::string_view bytes) { return replaceSelection(bytes, EditKind::Other); }
  // Typing: consecutive keystrokes merge into one undo step.
  ChangeSet type(std::string_view bytes);
  // Replaces [pos, pos + n) (clamped to the text) as one undoable edit.
  ChangeSet replace(std::size_t pos, std::size_t n, std::string_view bytes, EditKind kind = EditKind::Other);
  ChangeSet deleteSelection();
  ChangeSet undo();
  ChangeSet redo();

  // Geometry of the laid-out text, in the units of the metrics' advances.
  // The row the caret is drawn in: at a soft break, the upper one when it was placed there.
  std::size_t caretRow() const;
  // One past the row's last character, not counting its line break.
  std::size_t rowContentEnd(std::size_t row) const;
  // The row ends at a wrap, not at a line break.
  bool endsSoftly(std::size_t row) const;
  // x of `offset` in `row`, from the row's start.
  float xOf(std::size_t row, std::size_t offset) const;
  // The offset in `row` nearest to `x`, and whether it is the row's end at a soft break.
  std::pair<std::size_t, bool> offsetInRow(std::size_t row, float x) const;

 private:
  std::pair<std::size_t, bool> target(Where where, std::size_t pageRows) const;
  std::pair<std::size_t, bool> rowTarget(std::ptrdiff_t row, float x) const;
  ChangeSet moveVertically(std::ptrdiff_t rows, bool select);
  ChangeSet replaceSelection(std::string_view bytes, EditKind kind);
  ChangeSet edit(std::size_t pos, std::size_t n, std::string_view bytes, EditKind kind);
  ChangeSet stepHistory(bool undo);
  ChangeSet edited(const Change& c, std::optional<std::string> removed);
  ChangeSet textChanged(std::size_t caret, std::optional<std::string> removed) noexcept;
  ChangeSet replaced(bool hadSelection, std::optional<std::string> removed) noexcept;
  std::optional<std::string> keptRemoved(std::size_t pos, std::size_t n) const;

  TextModel model_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  bool caretAtRowEnd_ = false;  // caret at a soft break is drawn at the end of the upper row
  float goalX_ = -1;            // the x Up and Down keep to; negative when unset
  std::uint64_t generation_ = 0;
  bool keepRemoved_ = true;
};

}  // namespace textbox
