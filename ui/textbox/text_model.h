// What a text box holds, without any widget: the exact bytes, their undo history and their
// visual rows. Every change gives the strong guarantee: if memory runs out, nothing changes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/textbox/edit_history.h"
#include "ui/textbox/row_layout.h"
#include "ui/textbox/text_buffer.h"

namespace textbox {

// Where an edit happened: [pos, pos + removed) became [pos, pos + inserted).
struct Change {
  std::size_t pos = 0;
  std::size_t removed = 0;
  std::size_t inserted = 0;
};

class TextModel {
 public:
  TextModel() = default;
  // The rows read the text where it lies, so a moved model points them at its own. The undo
  // history holds whole texts, which are moved, never copied, so neither is the model.
  TextModel(const TextModel&) = delete;
  TextModel& operator=(const TextModel&) = delete;
  TextModel(TextModel&& o) noexcept
      : text_(std::move(o.text_)),
        rows_(std::move(o.rows_)),
        metrics_(o.metrics_),
        history_(std::move(o.history_)) {
    rows_.rebind(text_.view());
  }
  TextModel& operator=(TextModel&& o) noexcept {
    std::swap(text_, o.text_);
    std::swap(rows_, o.rows_);
    metrics_ = o.metrics_;
    std::swap(history_, o.history_);
    rows_.rebind(text_.view());
    o.rows_.rebind(o.text_.view());
    return *this;
  }
  ~TextModel() = default;

  std::string_view text() const { return text_.view(); }
  std::size_t size() const { return text_.size(); }
  const RowLayout& rows() const { return rows_; }
  const WrapMetrics& metrics() const { return metrics_; }

  // Wraps the whole text again with new metrics.
  void setMetrics(const WrapMetrics& m);

  // Replaces the whole text and forgets the history, as a program-set text does.
  void setText(std::string bytes);
  // The same, wrapping with new metrics at once.
  void setText(std::string bytes, const WrapMetrics& m);

  // A whole new text readied to replace the current one as one undoable step.
  class Replacement {
    friend class TextModel;
    EditStep step_;  // holds the new text until committed, then the old one
  };
  // Replacing the whole text in two parts, so that several texts can change together:
  // prepareReplacement() takes all the memory needed (the text's first rows, the undo step) and
  // may throw std::bad_alloc, changing nothing; commitReplacement() cannot fail. The old text
  // moves into the history, without a copy. Commit before any other change.
  Replacement prepareReplacement(std::string bytes, const WrapMetrics& m);
  Change commitReplacement(Replacement&& r) noexcept;
  Change replaceAll(std::string bytes) {
    return commitReplacement(prepareReplacement(std::move(bytes), metrics_));
  }

  // Gives the text room to grow on both sides, so that typing moves little of it; a huge text
  // set just now gets it in idle time, or else at the first edit.
  void makeRoomToType();
  bool hasRoomToType() const;

  // Replaces [pos, pos + n) with `bytes` as one undoable edit.
  Change replace(std::size_t pos, std::size_t n, std::string_view bytes, EditKind kind = EditKind::Other);

  bool canUndo() const { return history_.canUndo(); }
  bool canRedo() const { return history_.canRedo(); }
  // Undo and redo report what changed, or nothing when there was no step.
  std::optional<Change> undo();
  std::optional<Change> redo();
  // What the next undo or redo would change.
  std::optional<Change> nextUndo() const;
  std::optional<Change> nextRedo() const;
  // The next typing or erasing starts its own undo step (e.g. after the caret moved).
  void closeUndoStep() noexcept { history_.closeStep(); }

  // The undo steps may hold this many bytes; older steps are dropped, the newest never.
  // A floor keeps long typing sessions whole, and a multiple of the text keeps a few whole
  // texts of its size, so repeated replacements of a huge text cannot grow without limit.
  static constexpr std::size_t kHistoryFloor = std::size_t{32} << 20;
  static constexpr std::size_t kHistoryTexts = 2;
  std::size_t historyLimit() const { return std::max(kHistoryFloor, kHistoryTexts * text_.size()); }
  std::size_t historyBytes() const { return history_.undoBytes(); }

 private:
  Change change(std::size_t pos, std::size_t n, std::string_view bytes);
  Change exchange(WholeText& other);
  void swapWith(WholeText& other) noexcept;
  void recorded() noexcept { history_.dropOldest(historyLimit()); }

  TextBuffer text_;
  RowLayout rows_;
  WrapMetrics metrics_;
  EditHistory history_;
};

}  // namespace textbox
