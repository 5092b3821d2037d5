#include "ui/textbox/text_model.h"

#include <memory>
#include <utility>

namespace textbox {
namespace {

// The bytes with their rows, and with room to type into, so that the first keystrokes after a
// huge text arrives do not move the whole of it.
WholeText readied(std::string bytes, const WrapMetrics& m) {
  const std::size_t roomy = bytes.size() + bytes.size() / 16 + 64;
  if (bytes.capacity() < roomy) {
    // Into a fresh string: growing this one would round its room up to twice its size.
    std::string room;
    room.reserve(roomy);
    room.append(bytes);
    bytes = std::move(room);
  }
  WholeText whole{std::move(bytes), {}, m};
  whole.rows.reset(whole.text, m);
  return whole;
}

}  // namespace

void TextModel::setMetrics(const WrapMetrics& m) {
  RowLayout rows;
  rows.reset(text_, m);
  rows_ = std::move(rows);
  metrics_ = m;
}

void TextModel::setText(std::string bytes) { setText(std::move(bytes), metrics_); }

void TextModel::setText(std::string bytes, const WrapMetrics& m) {
  WholeText whole = readied(std::move(bytes), m);
  swapWith(whole);
  history_.clear();
}

TextModel::Replacement TextModel::prepareReplacement(std::string bytes, const WrapMetrics& m) {
  EditStep step;
  step.whole = std::make_unique<WholeText>(readied(std::move(bytes), m));
  Replacement r;
  r.step_ = history_.prepare(std::move(step));
  return r;
}

Change TextModel::commitReplacement(Replacement&& r) noexcept {
  const Change c{0, text_.size(), r.step_.whole->text.size()};
  swapWith(*r.step_.whole);
  history_.commit(std::move(r.step_));
  recorded();
  return c;
}

void TextModel::swapWith(WholeText& other) noexcept {
  std::swap(text_, other.text);
  std::swap(rows_, other.rows);
  std::swap(metrics_, other.metrics);
}

// Puts a whole text kept by the history in place of the current one, which the history keeps
// instead. Its rows are wrapped again only if the metrics changed since (this may throw,
// changing nothing).
Change TextModel::exchange(WholeText& other) {
  if (other.metrics != metrics_) {
    RowLayout rows;
    rows.reset(other.text, metrics_);
    other.rows = std::move(rows);
    other.metrics = metrics_;
  }
  const Change c{0, text_.size(), other.text.size()};
  swapWith(other);
  return c;
}

// Changes text and rows together; only the string's own replace may throw after the rows
// were prepared, and it leaves the string as it was when it does.
Change TextModel::change(std::size_t pos, std::size_t n, std::string_view bytes) {
  RowLayout::Patch patch = rows_.prepare(text_, pos, n, bytes, metrics_);
  text_.replace(pos, n, bytes);
  rows_.apply(std::move(patch));
  return {pos, n, bytes.size()};
}

Change TextModel::replace(std::size_t pos, std::size_t n, std::string_view bytes, EditKind kind) {
  if (pos > text_.size()) pos = text_.size();
  if (n > text_.size() - pos) n = text_.size() - pos;
  EditStep step = history_.prepare(editStep(pos, text_.substr(pos, n), std::string(bytes), kind));
  const Change c = change(pos, n, bytes);
  history_.commit(std::move(step));
  recorded();
  return c;
}

std::optional<Change> TextModel::undo() {
  if (!history_.canUndo()) return std::nullopt;
  history_.reserveForUndo();
  EditStep& s = history_.nextUndo();
  const Change c = s.whole ? exchange(*s.whole) : change(s.pos, s.inserted.size(), s.removed);
  history_.undone();
  return c;
}

std::optional<Change> TextModel::redo() {
  if (!history_.canRedo()) return std::nullopt;
  history_.reserveForRedo();
  EditStep& s = history_.nextRedo();
  const Change c = s.whole ? exchange(*s.whole) : change(s.pos, s.removed.size(), s.inserted);
  history_.redone();
  return c;
}

std::optional<Change> TextModel::nextUndo() const {
  if (!history_.canUndo()) return std::nullopt;
  const EditStep& s = history_.nextUndo();
  if (s.whole) return Change{0, text_.size(), s.whole->text.size()};
  return Change{s.pos, s.inserted.size(), s.removed.size()};
}

std::optional<Change> TextModel::nextRedo() const {
  if (!history_.canRedo()) return std::nullopt;
  const EditStep& s = history_.nextRedo();
  if (s.whole) return Change{0, text_.size(), s.whole->text.size()};
  return Change{s.pos, s.removed.size(), s.inserted.size()};
}

}  // namespace textbox
