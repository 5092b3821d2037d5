#include "ui/textbox/text_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace textbox {
namespace {

std::size_t pageSize() {
#ifdef __linux__
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#else
  return 4096;
#endif
}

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
// Kernels before 6.17 refuse a source that spans two mappings only after unmapping the
// destination; the destination is then mapped again, empty, so that it can be copied into.
bool movePages(char* from, std::size_t len, char* to) {
#ifndef MREMAP_DONTUNMAP
  constexpr int MREMAP_DONTUNMAP = 4;
#endif
  if (mremap(from, len, len, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, to) != MAP_FAILED) return true;
#ifndef MAP_FIXED_NOREPLACE
  constexpr int MAP_FIXED_NOREPLACE = 0x100000;
#endif
  // EEXIST: the destination was left mapped. Anything else would leave a hole in the buffer
  // that later writes could not be kept out of.
  if (mmap(to, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0) ==
          MAP_FAILED &&
      errno != EEXIST) {
    std::abort();
  }
  return false;
}
#endif

// Puts the `n` bytes at `from` at `to` and empties `from` as it goes, so that the bytes are
// never held twice. With `handOver`, where both lie at the same offset within a page, whole
// pages are handed over by the kernel; otherwise, or where it refuses, they are copied a
// piece at a time and each piece's old pages are given back at once. Returns whether any
// pages were handed over.
bool transfer(char* from, std::size_t n, char* to, [[maybe_unused]] bool handOver) {
  // Pieces end on 2 MiB boundaries of the source, so that none spans two mappings where a
  // huge-page hint split one.
  constexpr std::size_t kPiece = std::size_t{2} << 20;
  bool handedOver = false;
#ifdef __linux__
  const std::size_t page = pageSize();
  handOver =
      handOver && (reinterpret_cast<std::uintptr_t>(from) - reinterpret_cast<std::uintptr_t>(to)) % page == 0;
#endif
  for (std::size_t i = 0; i < n;) {
    const std::size_t len = std::min(kPiece - reinterpret_cast<std::uintptr_t>(from + i) % kPiece, n - i);
#ifdef __linux__
    bool moved = false;
    if (handOver) {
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
    handedOver = handedOver || moved;
#else
    std::memcpy(to + i, from + i, len);
#endif
    i += len;
  }
  return handedOver;
}

// The room on each side that typing into a text of `size` bytes wants: a thirty-second of it,
// so that a huge text stays near its own size, in whole pages where it is larger than a page,
// so that the text keeps its place within a page when it moves to a new buffer.
std::size_t roomFor(std::size_t size) {
  const std::size_t room = size / 32 + 64;
  const std::size_t page = pageSize();
  return room > page ? (room + page - 1) / page * page : room;
}

}  // namespace

bool TextBuffer::fits(std::size_t removed, std::size_t inserted) const noexcept {
  return inserted <= removed || inserted - removed <= std::max(front_, roomAfter());
}

void TextBuffer::replace(std::size_t pos, std::size_t removed, std::string_view inserted) noexcept {
  const std::size_t size = this->size();
  const std::size_t suffix = size - pos - removed;
  const std::size_t grow = inserted.size() > removed ? inserted.size() - removed : 0;
  const bool frontHasRoom = front_ >= grow;
  const bool backHasRoom = roomAfter() >= grow;
  char* data = bytes_.data();
  if (frontHasRoom && (pos <= suffix || !backHasRoom)) {
    // The bytes before the edit move: the text starts earlier, or later when it shrinks.
    const std::size_t front = front_ + removed - inserted.size();
    std::memmove(data + front, data + front_, pos);
    std::copy(inserted.begin(), inserted.end(), data + front + pos);
    front_ = front;
    return;
  }
  const std::size_t from = front_ + pos + removed;
  const std::size_t to = front_ + pos + inserted.size();
  if (to > from) bytes_.resize(bytes_.size() + (to - from));  // within the capacity: no new buffer
  data = bytes_.data();
  std::memmove(data + to, data + from, suffix);
  std::copy(inserted.begin(), inserted.end(), data + front_ + pos);
  if (to < from) bytes_.resize(bytes_.size() - (from - to));
}

bool TextBuffer::hasRoomToType() const noexcept {
  const std::size_t want = roomFor(size()) / 2;
  return front_ >= want && roomAfter() >= want;
}

void TextBuffer::makeRoom(std::size_t size) {
  const std::size_t n = this->size();
  size = std::max(size, n);
  const std::size_t room = roomFor(size);
  // Pages are handed over only from a buffer made in one piece: one that took pages over is
  // split in several mappings where the pieces went, and a piece of it could span two.
  const bool handOver = n >= kHandOverFrom && !pagesHandedIn_;
  std::string bytes;
  // The text keeps its offset within a page, so that its pages can be handed over.
  const std::size_t page = handOver ? pageSize() : 1;
  bytes.reserve(room + page + size + room);
  const char* from = bytes_.data() + front_;
  const std::size_t front =
      room + (reinterpret_cast<std::uintptr_t>(from) - reinterpret_cast<std::uintptr_t>(bytes.data())) % page;
  bool handedOver = false;
#if defined(__cpp_lib_string_resize_and_overwrite)
  bytes.resize_and_overwrite(front + n, [&](char* to, std::size_t) {
    handedOver = transfer(bytes_.data() + front_, n, to + front, handOver);
    return front + n;
  });
#else
  bytes.resize(front + n);  // zero-filled first
  handedOver = transfer(bytes_.data() + front_, n, bytes.data() + front, handOver);
#endif
  bytes_.swap(bytes);
  front_ = front;
  pagesHandedIn_ = handedOver;
}

}  // namespace textbox
