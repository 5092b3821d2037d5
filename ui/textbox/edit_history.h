// Undo and redo steps of a text: each step says which bytes an edit removed and inserted where.
// Consecutive typing, and consecutive erasing by Backspace or Delete, merge into one step.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace textbox {

enum class EditKind { Typing, Erasing, Other };

struct EditStep {
  std::size_t pos = 0;
  std::string removed;
  std::string inserted;
  EditKind kind = EditKind::Other;
};

class EditHistory {
 public:
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  const EditStep& nextUndo() const { return undo_.back(); }
  const EditStep& nextRedo() const { return redo_.back(); }

  // Records a new edit in two steps, so the text can change in between: prepare() builds the
  // step (merged with the last one where it continues it) and may throw; commit() cannot.
  EditStep prepare(EditStep step);
  void commit(EditStep&& prepared) noexcept;

  // Moves the step just undone or redone to the other stack. Reserve first (may throw).
  void reserveForUndo() { redo_.reserve(redo_.size() + 1); }
  void reserveForRedo() { undo_.reserve(undo_.size() + 1); }
  void undone() noexcept;
  void redone() noexcept;

  // The next edit starts a new step even if it continues the last one.
  void closeStep() noexcept { open_ = false; }
  void clear() noexcept;

 private:
  bool continuesLast(const EditStep& step) const;

  std::vector<EditStep> undo_;
  std::vector<EditStep> redo_;
  bool open_ = false;    // the last undo step may still grow
  bool merged_ = false;  // the prepared step replaces the last undo step
};

}  // namespace textbox
