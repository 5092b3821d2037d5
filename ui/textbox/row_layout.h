// The visual rows of a text: where each row starts once the text is wrapped at a width.
//
// Rows end after LF (a CR right before that LF belongs to the break, so no row starts between
// them) and where the next character would not fit: after the row's last space when it has
// one, otherwise right before that character. Widths come from a 256-entry advance table, so
// wrapping is one pass of table look-ups with no shaping. After an edit only the rows around
// it are wrapped again, until the new row starts meet the old ones.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace textbox {

// How wide each code is drawn and where rows wrap, in pixels.
struct WrapMetrics {
  std::array<float, 256> advance{};  // of a lone CR too; a CR before LF and LF itself take none
  float tabStop = 32;                // TAB advances to the next multiple of this
  float width = 0;                   // rows are at most this wide, unless one character is wider

  bool operator==(const WrapMetrics&) const = default;
};

// Width of the TAB at `x`, and of the character at `i` of `text` at `x` (TAB, CR LF aware).
float tabWidth(const WrapMetrics& m, float x);
float charWidth(const WrapMetrics& m, std::string_view text, std::size_t i, float x);

class RowLayout {
 public:
  RowLayout() = default;

  // Wraps the whole text. Strong guarantee.
  void reset(std::string_view text, const WrapMetrics& m);

  std::size_t rowCount() const { return starts_.size(); }
  std::size_t rowStart(std::size_t row) const { return starts_[row]; }
  // One past the row's last byte: the next row's start, or the text's end.
  std::size_t rowEnd(std::size_t row) const;
  // The row holding `offset`: the last one starting at or before it.
  std::size_t rowOf(std::size_t offset) const;
  const std::vector<std::size_t>& starts() const { return starts_; }

  // Re-wrapping after [pos, pos + removed) of `oldText` is replaced by `inserted`, in two steps
  // so that the text can change in between: prepare() computes the new rows and reserves room
  // without changing the layout (it may throw), apply() then cannot fail.
  struct Patch {
    std::size_t firstRow = 0;        // rows after this one are replaced ...
    std::size_t oldEnd = 0;          // ... up to (not including) this old row,
    std::vector<std::size_t> fresh;  // by these starts;
    std::ptrdiff_t delta = 0;        // old rows from oldEnd on move by this much.
    std::size_t newSize = 0;
  };
  Patch prepare(std::string_view oldText, std::size_t pos, std::size_t removed, std::string_view inserted,
                const WrapMetrics& m);
  void apply(Patch&& patch) noexcept;

 private:
  std::vector<std::size_t> starts_{0};
  std::size_t size_ = 0;
};

}  // namespace textbox
