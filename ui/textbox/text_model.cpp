#include "ui/textbox/text_model.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace textbox {
namespace {

#ifdef __linux__
// Whole pages inside [from, from + n): the allocator's own bytes around a buffer stay.
template <class Use>
void pagesIn(const char* from, std::size_t n, std::size_t page, Use&& use) {
  const auto first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
  const auto last = (reinterpret_cast<std::uintptr_t>(from) + n) / page * page;
  if (last > first) use(reinterpret_cast<char*>(first), last - first);
}

// Hands the pages of [from, from + len), whole pages at the same offsets as at `to`, over to
// [to, to + len) without copying them; the source keeps its mapping, empty (Linux 5.7 on).
bool movePages(char* from, std::size_t len, char* to) {
#ifndef MREMAP_DONTUNMAP
  constexpr int MREMAP_DONTUNMAP = 4;
#endif
  return mremap(from, len, len, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, to) != MAP_FAILED;
}
#endif

// Puts the `n` bytes at `from` at `to` and empties `from` as it goes, so that the bytes are
// never held twice. Where both lie at the same offset within a page, whole pages are handed
// over by the kernel; otherwise, or where it refuses, they are copied a piece at a time and
// each piece's old pages are given back at once.
void transfer(char* from, std::size_t n, char* to) {
  // Pieces end on 2 MiB boundaries of the source, so that none spans the split a huge-page
  // hint makes in a mapping.
  constexpr std::size_t kPiece = std::size_t{2} << 20;
#ifdef __linux__
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const bool samePlaceInPage =
      (reinterpret_cast<std::uintptr_t>(from) - reinterpret_cast<std::uintptr_t>(to)) % page == 0;
#endif
  for (std::size_t i = 0; i < n;) {
    const std::size_t len = std::min(kPiece - reinterpret_cast<std::uintptr_t>(from + i) % kPiece, n - i);
#ifdef __linux__
    bool moved = false;
    if (samePlaceInPage) {
      pagesIn(from + i, len, page, [&](char* first, std::size_t whole) {
        if (!movePages(first, whole, to + (first - from))) return;
        std::memcpy(to + i, from + i, static_cast<std::size_t>(first - (from + i)));
        const std::size_t after = static_cast<std::size_t>(first - from) + whole;
        std::memcpy(to + after, from + after, i + len - after);
        moved = true;
      });
    }
    if (!moved) {
      std::memcpy(to + i, from + i, len);
      pagesIn(from + i, len, page,
              [](char* first, std::size_t whole) { madvise(first, whole, MADV_DONTNEED); });
    }
#else
    std::memcpy(to + i, from + i, len);
#endif
    i += len;
  }
}

// Gives `bytes` room for `capacity` bytes, taking them to a new buffer without holding them
// twice; the old buffer is freed right after. Throws only before anything changed.
void makeRoom(std::string& bytes, std::size_t capacity) {
  std::string room;
  room.reserve(capacity);
  const std::size_t n = bytes.size();
#if defined(__cpp_lib_string_resize_and_overwrite)
  room.resize_and_overwrite(n, [&](char* to, std::size_t) {
    transfer(bytes.data(), n, to);
    return n;
  });
#else
  room.resize(n);  // zero-filled first
  transfer(bytes.data(), n, room.data());
#endif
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
