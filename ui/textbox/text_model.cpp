#include "ui/textbox/text_model.h"

#include <algorithm>
#include <cstdint>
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

}  // namespace

void TextModel::setMetrics(const WrapMetrics& m) {
  RowLayout rows;
  rows.reset(text_, m);
  rows_ = std::move(rows);
  metrics_ = m;
}

void TextModel::setText(std::string bytes) { setText(std::move(bytes), metrics_); }

void TextModel::setText(std::string bytes, const WrapMetrics& m) {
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
bool TextModel::hasRoomToType() const { return text_.capacity() >= roomFor(text_.size()); }

void TextModel::makeRoomToType() {
  if (hasRoomToType()) return;
  makeRoom(text_, roomFor(text_.size()));
  rows_.rebind(text_);
}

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
