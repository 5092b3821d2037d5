#include "ui/textbox/edit_history.h"

#include <utility>

namespace textbox {

bool EditHistory::continuesLast(const EditStep& step) const {
  if (!open_ || undo_.empty() || step.kind == EditKind::Other) return false;
  const EditStep& last = undo_.back();
  if (last.kind != step.kind) return false;
  if (step.kind == EditKind::Typing) {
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
  EditStep joined{last.pos, last.removed, last.inserted, last.kind};
  if (step.kind == EditKind::Typing) {
    joined.inserted += step.inserted;
  } else if (step.pos == last.pos) {
    joined.removed += step.removed;
  } else {
    joined.pos = step.pos;
    joined.removed.insert(0, step.removed);
  }
  return joined;
}

void EditHistory::commit(EditStep&& prepared) noexcept {
  if (merged_) {
    undo_.back() = std::move(prepared);
  } else {
    undo_.push_back(std::move(prepared));  // room reserved by prepare()
  }
  redo_.clear();
  open_ = undo_.back().kind != EditKind::Other;
  merged_ = false;
}

void EditHistory::undone() noexcept {
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  open_ = false;
}

void EditHistory::redone() noexcept {
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  open_ = false;
}

void EditHistory::clear() noexcept {
  undo_.clear();
  redo_.clear();
  open_ = false;
  merged_ = false;
}

}  // namespace textbox
