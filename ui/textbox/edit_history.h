// Undo and redo steps of a text: each step says which bytes an edit removed and inserted where.
// Consecutive typing, and consecutive erasing by Backspace or Delete, merge into one step.
// A replacement of the whole text keeps the other whole text instead, moved, never copied.
// What the steps hold is bounded: the oldest steps go first, the newest is always kept.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/textbox/row_layout.h"
#include "ui/textbox/text_buffer.h"

namespace textbox {

enum class EditKind { Typing, Erasing, Other };

// A whole text with its rows and the metrics they were wrapped with. In a step it is the text
// that undo (or, once undone, redo) brings back: both exchange it with the current text, so
// neither copies the text, nor wraps it again while the metrics stay the same.
struct WholeText {
  TextBuffer text;
  RowLayout rows;
  WrapMetrics metrics;
};

struct EditStep {
  std::size_t pos = 0;
  std::string removed;
  std::string inserted;
  EditKind kind = EditKind::Other;
  std::unique_ptr<WholeText> whole;  // set for a replacement of the whole text
  std::size_t held = 0;              // bytes counted against the bound, as last measured
};

// A step of an edit within the text.
inline EditStep editStep(std::size_t pos, std::string removed, std::string inserted, EditKind kind) {
  EditStep step;
  step.pos = pos;
  step.removed = std::move(removed);
  step.inserted = std::move(inserted);
  step.kind = kind;
  return step;
}

class EditHistory {
 public:
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  const EditStep& nextUndo() const { return undo_.back(); }
  const EditStep& nextRedo() const { return redo_.back(); }
  // For exchanging a whole text; undone() or redone() must follow.
  EditStep& nextUndo() { return undo_.back(); }
  EditStep& nextRedo() { return redo_.back(); }

  // Records a new edit in two steps, so the text can change in between: prepare() builds the
  // step (merged with the last one where it continues it) and may throw; commit() cannot.
  // Nothing else may be recorded in between.
  EditStep prepare(EditStep step);
  void commit(EditStep&& prepared) noexcept;

  // Moves the step just undone or redone to the other stack. Reserve first (may throw).
  void reserveForUndo() { redo_.reserve(redo_.size() + 1); }
  void reserveForRedo() { undo_.reserve(undo_.size() + 1); }
  void undone() noexcept;
  void redone() noexcept;

  // Drops the oldest undo steps until those left hold at most `bytes`, but never the newest.
  void dropOldest(std::size_t bytes) noexcept;
  // Bytes held by the undo steps: their texts, rows and bookkeeping.
  std::size_t undoBytes() const { return undoBytes_; }

  // The next edit starts a new step even if it continues the last one.
  void closeStep() noexcept { open_ = false; }
  void clear() noexcept;

 private:
  bool continuesLast(const EditStep& step) const;
  void pushUndo(EditStep&& step) noexcept;

  std::vector<EditStep> undo_;
  std::vector<EditStep> redo_;
  std::size_t undoBytes_ = 0;
  bool open_ = false;    // the last undo step may still grow
  bool merged_ = false;  // the prepared step replaces the last undo step
};

}  // namespace textbox
