#include "ui/textbox/text_model.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace textbox {
namespace {

// Gives `bytes` room for `capacity` bytes. A huge text is copied a piece at a time and each
// piece's old pages are handed back to the system as soon as it is copied, so the text is
// never held twice; the old buffer is freed right after. Throws only before anything changed.
void makeRoom(std::string& bytes, std::size_t capacity) {
  std::string room;
  room.reserve(capacity);
  constexpr std::size_t kPiece = 4 << 20;
#ifdef __linux__
  // Whole pages inside [from, from + n): the allocator's own bytes around a buffer stay.
  const auto pagesIn = [](const char* from, std::size_t n, std::size_t page, auto&& use) {
    const auto first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
    const auto last = (reinterpret_cast<std::uintptr_t>(from) + n) / page * page;
    if (last > first) use(reinterpret_cast<void*>(first), last - first);
  };
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
  for (std::size_t i = 0; i < bytes.size(); i += kPiece) {
    const std::size_t n = std::min(kPiece, bytes.size() - i);
    room.append(bytes, i, n);  // within the room reserved, so it cannot throw
#ifdef __linux__
    pagesIn(bytes.data() + i, n, page, [](void* p, std::size_t len) { madvise(p, len, MADV_DONTNEED); });
#endif
  }
  bytes.swap(room);
}

std::size_t roomFor(std::size_t size) { return size + size / 16 + 64; }

// The bytes with their first rows, where they will stay: the rows read the text in place.
std::unique_ptr<WholeText> readied(std::string bytes, const WrapMetrics& m) {
  auto whole = std::make_unique<WholeText>();
  whole->text = std::move(bytes);
  whole->metrics = m;
  whole->rows.reset(whole->text, m);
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

// The strings trade buffers, but a short text lies inside the string object itself, so both
// layouts are pointed at their texts again.
void TextModel::swapWith(WholeText& other) noexcept {
  std::swap(text_, other.text);
  std::swap(rows_, other.rows);
  std::swap(metrics_, other.metrics);
  rows_.rebind(text_);
  other.rows.rebind(other.text);
}

// Puts a whole text kept by the history in place of the current one, which the history keeps
// instead. Its rows are wrapped again only if the metrics changed since (this may throw,
// changing nothing).
Change TextModel::exchange(WholeText& other) {
  if (other.metrics != metrics_) {
    RowLayout rows;
    rows.reset(other.text, metrics_);
    other.rows = std::move(rows);  // a moved layout still reads other.text
    other.metrics = metrics_;
  }
  const Change c{0, text_.size(), other.text.size()};
  swapWith(other);
  return c;
}

bool TextModel::hasRoomToType() const { return text_.capacity() >= roomFor(text_.size()); }

void TextModel::makeRoomToType() {
  if (hasRoomToType()) return;
  makeRoom(text_, roomFor(text_.size()));
  rows_.rebind(text_);
}

// Changes text and rows together; only the string's own replace may throw after the rows
// were prepared, and it leaves the string as it was when it does.
Change TextModel::change(std::size_t pos, std::size_t n, std::string_view bytes) {
  // Growing by a sixteenth rather than doubling keeps a huge text near its own size.
  const std::size_t newSize = text_.size() - n + bytes.size();
  if (newSize > text_.capacity()) {
    makeRoom(text_, roomFor(newSize));
    rows_.rebind(text_);
  }
  RowLayout::Patch patch = rows_.prepare(text_, pos, n, bytes, metrics_);
  text_.replace(pos, n, bytes);
  rows_.apply(std::move(patch), text_);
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
