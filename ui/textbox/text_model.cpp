#include "ui/textbox/text_model.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace textbox {
namespace {

// The bytes with their first rows, where they will stay: the rows read the text in place.
std::unique_ptr<WholeText> readied(std::string bytes, const WrapMetrics& m) {
  auto whole = std::make_unique<WholeText>();
  whole->text = TextBuffer(std::move(bytes));
  whole->metrics = m;
  whole->rows.reset(whole->text.view(), m);
  return whole;
}

}  // namespace

void TextModel::setMetrics(const WrapMetrics& m) {
  RowLayout rows;
  rows.reset(text_.view(), m);
  rows_ = std::move(rows);
  metrics_ = m;
}

void TextModel::setText(std::string bytes) { setText(std::move(bytes), metrics_); }

void TextModel::setText(std::string bytes, const WrapMetrics& m) {
  const std::unique_ptr<WholeText> whole = readied(std::move(bytes), m);
  swapWith(*whole);
  history_.clear();
}

TextModel::Replacement TextModel::prepareReplacement(std::string bytes, const WrapMetrics& m) {
  EditStep step;
  step.whole = readied(std::move(bytes), m);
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

// The texts trade buffers, but a short text lies inside the string object itself, so both
// layouts are pointed at their texts again.
void TextModel::swapWith(WholeText& other) noexcept {
  std::swap(text_, other.text);
  std::swap(rows_, other.rows);
  std::swap(metrics_, other.metrics);
  rows_.rebind(text_.view());
  other.rows.rebind(other.text.view());
}

// Puts a whole text kept by the history in place of the current one, which the history keeps
// instead. Its rows are wrapped again only if the metrics changed since (this may throw,
// changing nothing).
Change TextModel::exchange(WholeText& other) {
  if (other.metrics != metrics_) {
    RowLayout rows;
    rows.reset(other.text.view(), metrics_);
    other.rows = std::move(rows);  // a moved layout still reads other.text
    other.metrics = metrics_;
  }
  const Change c{0, text_.size(), other.text.size()};
  swapWith(other);
  return c;
}

bool TextModel::hasRoomToType() const { return text_.hasRoomToType(); }

void TextModel::makeRoomToType() {
  if (hasRoomToType()) return;
  text_.makeRoom(text_.size());
  rows_.rebind(text_.view());
}

// Changes text and rows together; everything that may throw comes before the text changes.
Change TextModel::change(std::size_t pos, std::size_t n, std::string_view bytes) {
  const std::string_view text = text_.view();
  const std::less<> before;
  if (!bytes.empty() && !before(bytes.data(), text.data()) &&
      before(bytes.data(), text.data() + text.size())) {
    const std::string own(bytes);  // bytes of the text itself move while it changes
    return change(pos, n, own);
  }
  if (!text_.fits(n, bytes.size())) {
    text_.makeRoom(text.size() - n + bytes.size());
    rows_.rebind(text_.view());
  }
  RowLayout::Patch patch = rows_.prepare(text_.view(), pos, n, bytes, metrics_);
  text_.replace(pos, n, bytes);
  rows_.apply(std::move(patch), text_.view());
  return {pos, n, bytes.size()};
}

Change TextModel::replace(std::size_t pos, std::size_t n, std::string_view bytes, EditKind kind) {
  if (pos > text_.size()) pos = text_.size();
  if (n > text_.size() - pos) n = text_.size() - pos;
  EditStep step =
      history_.prepare(editStep(pos, std::string(text_.view().substr(pos, n)), std::string(bytes), kind));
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
