/*
 * Records edits as undo steps in two phases: prepare() builds the step, merging it with the newest
 * undo step where it continues it, and reserves room so that commit() cannot throw. commit() then
 * replaces or appends the step and clears redo. undone() and redone() move steps between the
 * stacks, keeping undoBytes_ the sum of each undo step's held count, which dropOldest() trims from
 * the oldest end.
 */
#include "ui/textbox/edit_history.h"

#include <cstdint>
#include <utility>

namespace textbox {
namespace {

// Counts capacities, not sizes, plus the whole text's blocks and row entries, so the bound follows
// memory actually allocated.
std::size_t bytesHeld(const EditStep& s) noexcept {
  std::size_t n = sizeof(EditStep) + s.removed.capacity() + s.inserted.capacity();
  if (s.whole)
    n += sizeof(WholeText) + s.whole->text.capacity() +
         s.whole->rows.blockCount() * sizeof(RowLayout::Block) +
         s.whole->rows.knownRows() * sizeof(std::uint32_t);
  return n;
}

}  // namespace

bool EditHistory::continuesLast(const EditStep& step) const {
  if (!open_ || undo_.empty() || step.kind == EditKind::Other) return false;
  const EditStep& last = undo_.back();
  if (last.kind != step.kind) return false;
  if (step.kind == EditKind::Typing) {
    // Typing continues only when it removes nothing and starts where the last insertion ended:
    // last at 10 inserting "ab" continues with a step at 12.
    return step.removed.empty() && last.pos + last.inserted.size() == step.pos;
  }
  // Erasing: Backspace ends where the last erase began, Delete begins at the same place.
  return step.inserted.empty() && last.inserted.empty() &&
         (step.pos + step.removed.size() == last.pos || step.pos == last.pos);
}

EditStep EditHistory::prepare(EditStep step) {
  merged_ = continuesLast(step);
  if (!merged_) {
    undo_.reserve(undo_.size() + 1);
    return step;
  }
  const EditStep& last = undo_.back();
  // A copy of the last step, which stays intact if appending throws; commit() pops it.
  EditStep joined = editStep(last.pos, last.removed, last.inserted, last.kind);
  if (step.kind == EditKind::Typing) {
    joined.inserted += step.inserted;
  } else if (step.pos == last.pos) {
    joined.removed += step.removed;
  } else {
    joined.pos = step.pos;
    // Backspace: last erase at 5 removed "c", this one at 4 removes "b", giving pos 4 and "bc".
    joined.removed.insert(0, step.removed);
  }
  return joined;
}

void EditHistory::pushUndo(EditStep&& step) noexcept {
  step.held = bytesHeld(step);
  undoBytes_ += step.held;
  undo_.push_back(std::move(step));  // room reserved beforehand
}

void EditHistory::commit(EditStep&& prepared) noexcept {
  if (merged_) {
    undoBytes_ -= undo_.back().held;
    undo_.pop_back();
  }
  pushUndo(std::move(prepared));
  redo_.clear();
  open_ = undo_.back().kind != EditKind::Other;
  merged_ = false;
}

void EditHistory::undone() noexcept {
  undoBytes_ -= undo_.back().held;
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  open_ = false;
}

void EditHistory::redone() noexcept {
  pushUndo(std::move(redo_.back()));
  redo_.pop_back();
  open_ = false;
}

void EditHistory::dropOldest(std::size_t bytes) noexcept {
  auto end = undo_.begin();
  while (undoBytes_ > bytes && undo_.end() - end > 1) undoBytes_ -= (end++)->held;
  undo_.erase(undo_.begin(), end);
}

void EditHistory::clear() noexcept {
  undo_.clear();
  redo_.clear();
  undoBytes_ = 0;
  open_ = false;
  merged_ = false;
}

}  // namespace textbox
