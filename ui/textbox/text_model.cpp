#include "ui/textbox/text_model.h"

#include <utility>

namespace textbox {

void TextModel::setMetrics(const WrapMetrics& m) {
  RowLayout rows;
  rows.reset(text_, m);
  rows_ = std::move(rows);
  metrics_ = m;
}

void TextModel::setText(std::string bytes) { setText(std::move(bytes), metrics_); }

void TextModel::setText(std::string bytes, const WrapMetrics& m) {
  // Room to type into, so that the first keystrokes after a huge text arrives do not move
  // the whole of it.
  const std::size_t roomy = bytes.size() + bytes.size() / 16 + 64;
  if (bytes.capacity() < roomy) bytes.reserve(roomy);
  RowLayout rows;
  rows.reset(bytes, m);
  text_ = std::move(bytes);
  rows_ = std::move(rows);
  rows_.rebind(text_);  // a short text moved out of `bytes` itself
  metrics_ = m;
  history_.clear();
}

// Changes text and rows together; only the string's own replace may throw after the rows
// were prepared, and it leaves the string as it was when it does.
Change TextModel::change(std::size_t pos, std::size_t n, std::string_view bytes) {
  RowLayout::Patch patch = rows_.prepare(text_, pos, n, bytes, metrics_);
  text_.replace(pos, n, bytes);
  rows_.apply(std::move(patch), text_);
  return {pos, n, bytes.size()};
}

Change TextModel::replace(std::size_t pos, std::size_t n, std::string_view bytes, EditKind kind) {
  if (pos > text_.size()) pos = text_.size();
  if (n > text_.size() - pos) n = text_.size() - pos;
  EditStep step = history_.prepare({pos, text_.substr(pos, n), std::string(bytes), kind});
  const Change c = change(pos, n, bytes);
  history_.commit(std::move(step));
  return c;
}

std::optional<Change> TextModel::undo() {
  if (!history_.canUndo()) return std::nullopt;
  history_.reserveForUndo();
  const EditStep& s = history_.nextUndo();
  const Change c = change(s.pos, s.inserted.size(), s.removed);
  history_.undone();
  return c;
}

std::optional<Change> TextModel::redo() {
  if (!history_.canRedo()) return std::nullopt;
  history_.reserveForRedo();
  const EditStep& s = history_.nextRedo();
  const Change c = change(s.pos, s.removed.size(), s.inserted);
  history_.redone();
  return c;
}

std::optional<Change> TextModel::nextUndo() const {
  if (!history_.canUndo()) return std::nullopt;
  const EditStep& s = history_.nextUndo();
  return Change{s.pos, s.inserted.size(), s.removed.size()};
}

std::optional<Change> TextModel::nextRedo() const {
  if (!history_.canRedo()) return std::nullopt;
  const EditStep& s = history_.nextRedo();
  return Change{s.pos, s.removed.size(), s.inserted.size()};
}

}  // namespace textbox
