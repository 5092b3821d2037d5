// The bytes of a text in a buffer with room on both sides, so that an edit moves only the
// bytes on its shorter side: typing at either end of a huge text moves next to nothing, and in
// the middle half of it at most.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace textbox {

class TextBuffer {
 public:
  TextBuffer() = default;
  explicit TextBuffer(std::string bytes) noexcept : bytes_(std::move(bytes)) {}
  // A buffer moved from is empty.
  TextBuffer(TextBuffer&& o) noexcept
      : bytes_(std::move(o.bytes_)),
        front_(std::exchange(o.front_, 0)),
        pagesHandedIn_(std::exchange(o.pagesHandedIn_, false)) {
    o.bytes_.clear();
  }
  TextBuffer& operator=(TextBuffer&& o) noexcept {
    if (this != &o) {
      bytes_ = std::move(o.bytes_);
      front_ = std::exchange(o.front_, 0);
      pagesHandedIn_ = std::exchange(o.pagesHandedIn_, false);
      o.bytes_.clear();
    }
    return *this;
  }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  ~TextBuffer() = default;

  std::string_view view() const noexcept { return std::string_view(bytes_).substr(front_); }
  std::size_t size() const noexcept { return bytes_.size() - front_; }
  // Bytes held, the room included.
  std::size_t capacity() const noexcept { return bytes_.capacity(); }

  // Whether `removed` bytes can become `inserted` bytes within this buffer.
  bool fits(std::size_t removed, std::size_t inserted) const noexcept;
  // Replaces [pos, pos + removed) with `inserted`, which must not lie in this buffer, moving
  // the side of the text that is shorter and has the room. Requires fits().
  void replace(std::size_t pos, std::size_t removed, std::string_view inserted) noexcept;

  // Whether both sides have the room that typing into a text of this size wants.
  bool hasRoomToType() const noexcept;
  // Takes the text to a new buffer with that room on both sides for a text of `size` bytes (at
  // least the current size), never holding it twice. Throws std::bad_alloc, changing nothing.
  void makeRoom(std::size_t size);

 private:
  std::size_t roomAfter() const noexcept { return bytes_.capacity() - bytes_.size(); }

  // Texts from this size on move to a larger buffer by handing their pages over; smaller ones
  // are copied, which costs little and keeps their buffers in one mapping.
  static constexpr std::size_t kHandOverFrom = std::size_t{4} << 20;

  std::string bytes_;  // front_ bytes of room, then the text; the string's spare capacity after
  std::size_t front_ = 0;
  bool pagesHandedIn_ = false;  // this buffer took pages over from another
};

}  // namespace textbox
