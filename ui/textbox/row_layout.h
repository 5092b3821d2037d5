// The visual rows of a text: where each row starts once the text is wrapped at a width.
//
// Rows end after LF (a CR right before that LF belongs to the break, so no row starts between
// them) and where the next character would not fit: after the row's last space when it has
// one, otherwise right before that character. Widths come from a 256-entry advance table, so
// wrapping is one pass of table look-ups with no shaping.
//
// Huge texts cost what is looked at, not what is held:
// - Rows are laid out from the start on demand: a query about a row or offset past the rows
//   known so far wraps just as far as it needs, and layOutMore() completes the rest in steps
//   (in idle time). rowCount() and starts() complete the layout first.
// - Rows are kept in blocks: up to a thousand rows as offsets from the block's start, or a run
//   of equally long rows inside a stretch of equally wide characters as one entry (start, length,
//   count), which is how a text of one repeated character or in a fixed-pitch font is held.
// - An edit wraps again only from the rows around it until the new row starts meet the old
//   ones; inside a stretch of equally wide characters the rows follow by arithmetic, and the
//   blocks after the edit move by a per-block shift.
// - A row asked for far past the rows known (a jump to the end of a huge text just set) is not
//   waited for: rows are laid out from an estimated row start a little before it, an island
//   whose rows are numbered by estimate. Right after a line feed the start is certain, and in a
//   run of equal rows it keeps the run's phase; elsewhere (one long line of varied widths) rows
//   wrapped from another start may break a few characters apart from the exact ones for
//   thousands of rows. Offsets are always exact. Once the layout from the start reaches the
//   island, its exact rows take over: numbers, and rows of such a line, can then change, which
//   is why a view keeps its place by offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// The advances of the codes that need no more than a look-up, in 64ths of a pixel. Font
// engines give advances in whole 64ths; when every advance, the tab stop and the row width
// allow it, float sums of such widths are exact, so a stretch of characters can be added up
// in integers several at a time and still break exactly where adding one by one would.
struct FixedAdvances {
  static constexpr std::uint32_t kNotPlain = 1u << 26;  // more than any row holds
  std::array<std::uint32_t, 256> plain{};               // kNotPlain for the other codes
  std::uint64_t limit = 0;  // the row width in 64ths, rounded down; 0 when sums are not exact

  static FixedAdvances of(const WrapMetrics& m, const std::array<float, 256>& plain);
};

// How much is laid out at once. Tests make these small to reach every path with short texts.
struct LayoutSteps {
  std::size_t eager = 256 << 10;     // bytes laid out when a text arrives
  std::size_t runScan = 1 << 20;     // bytes looked at for one run of equal rows (one idle step)
  std::size_t editBudget = 1 << 20;  // bytes past an insertion wrapped before the rest is left for later
  std::size_t jump = 2 << 20;        // rows further past the rows known than this start an island
};

class RowLayout {
 public:
  RowLayout() : RowLayout(LayoutSteps{}) {}
  explicit RowLayout(const LayoutSteps& steps);

  // Takes a new text (or new metrics) and lays out its first rows; the rest follows on demand.
  // The text must stay where it is until the next reset() or apply(). Strong guarantee.
  void reset(std::string_view text, const WrapMetrics& m);
  // The same text has moved (e.g. into another string object); the rows stay.
  void rebind(std::string_view text) noexcept;

  // Queries lay out as far as they need, so they may throw std::bad_alloc when memory runs out;
  // the rows known stay valid. Past the rows known, a row's number may be an estimate (see
  // above), and a query far from the rows laid out may place the island elsewhere, which
  // numbers the rows past the rows known anew.
  std::size_t rowCount() const;  // completes the layout
  // The last row: cheap when hasRow() has just said that a row lies past the end.
  std::size_t lastRow() const;
  std::size_t rowStart(std::size_t row) const;
  // One past the row's last byte: the next row's start, or the text's end.
  std::size_t rowEnd(std::size_t row) const;
  // The row holding `offset`: the last one starting at or before it.
  std::size_t rowOf(std::size_t offset) const;
  // Whether the text has at least row + 1 rows, laying out no further than that row.
  bool hasRow(std::size_t row) const;
  // Every row start (completes the layout).
  std::vector<std::size_t> starts() const;

  // Whether every row is known, how many are from the start on (exactly numbered), and an
  // estimate of the total while not complete.
  bool complete() const { return complete_; }
  std::size_t knownRows() const { return rows_; }
  // Whether rows are laid out from an estimated start too.
  bool hasIsland() const { return !island_.empty(); }
  // How many blocks hold the rows known: a measure of their memory.
  std::size_t blockCount() const;
  std::size_t estimatedRowCount() const;
  // Lays out at least about `bytes` more of the text; returns whether the layout is complete.
  bool layOutMore(std::size_t bytes) const;

  // Re-wrapping after [pos, pos + removed) of `oldText` is replaced by `inserted`, in two steps
  // so that the text can change in between: prepare() computes the new rows and reserves room
  // without changing the layout (it may throw), apply() then cannot fail and takes the new text.
  struct Block {
    std::size_t start = 0;           // where the block's first row starts
    std::size_t firstRow = 0;        // its number
    std::size_t count = 0;           // rows in the block
    std::size_t step = 0;            // when not 0, row k starts at start + k * step ...
    std::vector<std::uint32_t> rel;  // ... otherwise at start + rel[k]
    float advance = 0;               // of every character in a run of equal rows
  };
  struct Patch {
    std::size_t firstBlock = 0;  // blocks from this one ...
    std::size_t endBlock = 0;    // ... up to (not including) this one are replaced
    std::vector<Block> fresh;    // by these;
    std::ptrdiff_t delta = 0;    // the later blocks move by this much,
    bool cut = false;            // or are dropped and laid out again on demand.
    bool complete = false;
    std::size_t newSize = 0;
    std::vector<Patch> island;  // the island's own patch, when the edit lies inside it
    bool dropIsland = false;    // when the edit removes the island's first row start
  };
  Patch prepare(std::string_view oldText, std::size_t pos, std::size_t removed, std::string_view inserted,
                const WrapMetrics& m);
  void apply(Patch&& patch, std::string_view newText) noexcept;

 private:
  void layOutUntil(std::size_t offset, std::size_t row, std::size_t bytes) const;
  std::size_t blockOfRow(std::size_t row) const;
  std::size_t blockOfOffset(std::size_t offset) const;
  std::size_t lastStart() const;
  bool known(std::size_t row) const;
  double bytesPerRow() const;
  void reachRow(std::size_t row) const;
  void reachOffset(std::size_t offset) const;
  void placeIsland(std::size_t offset, std::size_t row) const;
  std::size_t islandStartNear(std::size_t offset) const;
  void dropReachedIsland() const;

  LayoutSteps steps_;
  std::string_view text_;
  WrapMetrics metrics_;
  // Advance of each code that can sit inside a run of equal rows (no space, TAB, CR or LF, a
  // positive width), else 0; and how many of it fill a row (0 when not known yet).
  std::array<float, 256> plain_{};
  FixedAdvances fixed_;
  mutable std::array<std::uint32_t, 256> fits_{};
  mutable std::vector<Block> blocks_;
  mutable std::size_t rows_ = 0;
  mutable bool complete_ = true;
  // At most one island: the rows of text_.substr(islandStart_), its first numbered islandRow_.
  mutable std::vector<RowLayout> island_;
  mutable std::size_t islandStart_ = 0;
  mutable std::size_t islandRow_ = 0;
};

}  // namespace textbox
