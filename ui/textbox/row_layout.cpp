#include "ui/textbox/row_layout.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

namespace textbox {
namespace {

using Block = RowLayout::Block;

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kBlockRows = 1024;  // rows of a block held one by one
constexpr std::size_t kMinRun = 8;        // fewer equal rows than this are held one by one
constexpr std::uint32_t kTooMany = std::numeric_limits<std::uint32_t>::max();
// An island starts this many rows before the row asked for, so that a view there can scroll
// back a little before another island has to be placed.
constexpr std::size_t kIslandLead = 128;
constexpr std::size_t kLineLookBack = 64 << 10;  // bytes looked back for a line feed to start at

// The bytes being wrapped: the text itself, or the text as it will be after an edit.
struct Whole {
  std::string_view text;
  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(text[i]); }
  std::size_t size() const { return text.size(); }
};

struct Spliced {
  std::string_view old;
  std::size_t pos;
  std::size_t removed;
  std::string_view inserted;
  unsigned char at(std::size_t i) const {
    if (i < pos) return static_cast<unsigned char>(old[i]);
    if (i - pos < inserted.size()) return static_cast<unsigned char>(inserted[i - pos]);
    return static_cast<unsigned char>(old[i - inserted.size() + removed]);
  }
  std::size_t size() const { return old.size() - removed + inserted.size(); }
};

template <class Bytes>
float widthAt(const WrapMetrics& m, const Bytes& t, std::size_t i, float x) {
  const unsigned char c = t.at(i);
  switch (c) {
    case '\t': return tabWidth(m, x);
    case '\n': return 0;
    case '\r': return i + 1 < t.size() && t.at(i + 1) == '\n' ? 0 : m.advance[c];
    default: return m.advance[c];
  }
}

template <std::size_t N, class Bytes>
std::uint64_t widthOf(const Bytes& t, std::size_t i, const FixedAdvances& fixed) {
  std::uint64_t sum = 0;
#pragma GCC unroll 16
  for (std::size_t k = 0; k < N; ++k) sum += fixed.plain[t.at(i + k)];
  return sum;
}

// From `i`, at `x` into the row, passes the plain characters that certainly fit, sixteen,
// eight, four, two and one at a time; returns where it stopped, with `x` moved on.
template <class Bytes>
std::size_t passFitting(const Bytes& t, std::size_t i, float& x, const FixedAdvances& fixed) {
  const std::size_t n = t.size();
  if (fixed.plain[t.at(i)] == FixedAdvances::kNotPlain) return i;
  auto at = static_cast<std::uint64_t>(x * 64);
  const auto pass = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
    while (n - i >= N) {
      const std::uint64_t w = widthOf<N>(t, i, fixed);
      if (at + w > fixed.limit) return;
      at += w;
      i += N;
    }
  };
  pass(std::integral_constant<std::size_t, 16>{});
  pass(std::integral_constant<std::size_t, 8>{});
  pass(std::integral_constant<std::size_t, 4>{});
  pass(std::integral_constant<std::size_t, 2>{});
  pass(std::integral_constant<std::size_t, 1>{});
  x = static_cast<float>(at) / 64;
  return i;
}

// The start of the row after the one starting at `s`, or kNone when that row reaches the end.
// A row depends on nothing but its start. `plain` gives the advance of the codes that need no
// more than a look-up (0 for space, TAB, CR and LF), the common case taken first.
template <class Bytes>
std::size_t nextStart(const Bytes& t, std::size_t s, const WrapMetrics& m,
                      const std::array<float, 256>& plain, const FixedAdvances& fixed) {
  const std::size_t n = t.size();
  std::size_t afterSpace = s;  // just after the row's last space
  float x = 0;
  for (std::size_t i = s; i < n; ++i) {
    if (fixed.limit != 0) {
      i = passFitting(t, i, x, fixed);
      if (i == n) break;
    }
    const unsigned char c = t.at(i);
    float w = plain[c];
    if (w <= 0) {
      if (c == '\n') return i + 1;
      w = widthAt(m, t, i, x);
    }
    if (w > 0 && x + w > m.width && i > s) return afterSpace > s ? afterSpace : i;
    x += w;
    if (c == ' ') afterSpace = i + 1;
  }
  return kNone;
}

std::size_t shifted(std::size_t offset, std::ptrdiff_t delta) {
  return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + delta);
}

std::size_t startIn(const Block& b, std::size_t k) { return b.start + (b.step != 0 ? k * b.step : b.rel[k]); }

// The row of block `b` holding `offset` (at or after the block's start).
std::size_t rowIn(const Block& b, std::size_t offset) {
  const std::size_t d = offset - b.start;
  if (b.step != 0) return std::min(d / b.step, b.count - 1);
  const auto key = static_cast<std::uint32_t>(std::min<std::size_t>(d, kTooMany));
  return static_cast<std::size_t>(std::upper_bound(b.rel.begin(), b.rel.end(), key) - b.rel.begin()) - 1;
}

// Appends rows to blocks; every step either happens whole or throws and changes nothing.
struct Builder {
  std::vector<Block>& out;
  std::size_t& rows;

  void row(std::size_t s) {
    if (!out.empty()) {
      Block& b = out.back();
      if (b.step == 0 && b.count < kBlockRows && s - b.start <= kTooMany) {
        b.rel.push_back(static_cast<std::uint32_t>(s - b.start));
        ++b.count;
        ++rows;
        return;
      }
    }
    Block b;
    b.start = s;
    b.firstRow = rows;
    b.count = 1;
    b.rel.push_back(0);
    out.push_back(std::move(b));
    ++rows;
  }

  void run(std::size_t s, std::size_t step, std::size_t count, float advance) {
    if (!out.empty()) {
      Block& b = out.back();
      if (b.step == step && b.advance == advance && b.start + b.count * step == s) {
        b.count += count;
        rows += count;
        return;
      }
    }
    out.push_back(Block{s, rows, count, step, {}, advance});
    rows += count;
  }

  // Rows [from, to) of `b`, moved by `delta`.
  void copy(const Block& b, std::size_t from, std::size_t to, std::ptrdiff_t delta) {
    if (from >= to) return;
    if (b.step != 0) {
      run(shifted(b.start + from * b.step, delta), b.step, to - from, b.advance);
      return;
    }
    for (std::size_t k = from; k < to; ++k) row(shifted(b.start + b.rel[k], delta));
  }
};

// Finds runs of equal rows: from a row start, rows whose characters, and the one each breaks
// before, lie in a stretch of equally wide plain characters that ends before a limit.
struct RunFinder {
  const std::array<float, 256>& plain;
  std::array<std::uint32_t, 256>& fits;  // cache of fit(); 0 when not known yet
  float width;

  // How many of `code` fill a row, counted the way nextStart() adds widths up so that both
  // agree to the last bit; 0 when a row of them would be too long to be worth a run.
  std::size_t fit(unsigned char code) {
    if (fits[code] == 0) {
      const float w = plain[code];
      std::uint32_t n = 0;
      float x = 0;
      while (n == 0 || x + w <= width) {
        x += w;
        if (++n == kBlockRows * kBlockRows) {
          n = kTooMany;
          break;
        }
      }
      fits[code] = n;
    }
    return fits[code] == kTooMany ? 0 : fits[code];
  }

  // The number of rows of the run starting at `s` (0 when there is none worth keeping as one),
  // with their length and the characters' advance.
  template <class Bytes>
  std::size_t rows(const Bytes& t, std::size_t s, std::size_t limit, std::size_t& step, float& advance) {
    if (s + 1 >= limit) return 0;
    const unsigned char c = t.at(s);
    const float w = plain[c];
    if (w <= 0 || plain[t.at(s + 1)] != w) return 0;
    const std::size_t n = fit(c);
    if (n == 0 || limit - s <= kMinRun * n) return 0;
    std::size_t end = s + 2;
    while (end < limit && plain[t.at(end)] == w) ++end;
    const std::size_t count = (end - 1 - s) / n;
    if (count < kMinRun) return 0;
    step = n;
    advance = w;
    return count;
  }

  // A run that had to stop at a scan limit ends in one row of its characters; when the run goes
  // on after that row, the row joins it, so that a long run stays one block.
  template <class Bytes>
  void joinLastRow(Builder& out, const Bytes& t, std::size_t s, std::size_t step, float advance) {
    if (out.out.size() < 2) return;
    const Block& last = out.out.back();
    Block& run = out.out[out.out.size() - 2];
    if (last.step != 0 || last.count != 1 || last.start + step != s || run.step != step ||
        run.advance != advance || run.start + run.count * step != last.start) {
      return;
    }
    for (std::size_t i = last.start; i < s; ++i) {
      if (plain[t.at(i)] != advance) return;
    }
    ++run.count;
    out.out.pop_back();
  }

  // Records the row starting at `s`, and the run of equal rows from it when there is one;
  // returns the start of the last row recorded.
  template <class Bytes>
  std::size_t record(Builder& out, const Bytes& t, std::size_t s, std::size_t limit) {
    std::size_t step = 0;
    float advance = 0;
    if (const std::size_t count = rows(t, s, limit, step, advance)) {
      joinLastRow(out, t, s, step, advance);
      out.run(s, step, count, advance);
      s += count * step;
    }
    out.row(s);
    return s;
  }
};

}  // namespace

FixedAdvances FixedAdvances::of(const WrapMetrics& m, const std::array<float, 256>& plain) {
  // Sums stay below 2^22 64ths, well inside float's 24-bit significand.
  constexpr double kMost = 1 << 20;
  const auto whole64ths = [&](float v) {
    const double u = static_cast<double>(v) * 64;
    return u >= 0 && u < kMost && u == std::floor(u);
  };
  FixedAdvances f;
  if (!std::all_of(m.advance.begin(), m.advance.end(), whole64ths) || !whole64ths(m.tabStop) ||
      !(m.width >= 0 && m.width < kMost / 64)) {
    return f;
  }
  for (std::size_t c = 0; c < 256; ++c) {
    f.plain[c] = plain[c] > 0 ? static_cast<std::uint32_t>(plain[c] * 64) : kNotPlain;
  }
  f.limit = static_cast<std::uint64_t>(std::floor(static_cast<double>(m.width) * 64));
  return f;
}

float tabWidth(const WrapMetrics& m, float x) {
  return m.tabStop > 0 ? m.tabStop - std::fmod(x, m.tabStop) : 0;
}

float charWidth(const WrapMetrics& m, std::string_view text, std::size_t i, float x) {
  return widthAt(m, Whole{text}, i, x);
}

RowLayout::RowLayout(const LayoutSteps& steps)
    : steps_(steps), blocks_{Block{0, 0, 1, 0, {0}, 0}}, rows_(1) {}

void RowLayout::reset(std::string_view text, const WrapMetrics& m) {
  RowLayout next(steps_);
  next.text_ = text;
  next.metrics_ = m;
  for (int c = 0; c < 256; ++c) {
    const bool plain = c != ' ' && c != '\t' && c != '\n' && c != '\r';
    next.plain_[static_cast<std::size_t>(c)] =
        plain && m.advance[static_cast<std::size_t>(c)] > 0 ? m.advance[static_cast<std::size_t>(c)] : 0;
  }
  next.fixed_ = FixedAdvances::of(m, next.plain_);
  next.blocks_.clear();
  next.rows_ = 0;
  next.complete_ = false;
  Builder out{next.blocks_, next.rows_};
  RunFinder{next.plain_, next.fits_, m.width}.record(out, Whole{text}, 0,
                                                     std::min(text.size(), steps_.runScan));
  next.layOutUntil(0, 0, steps_.eager);
  *this = std::move(next);
}

void RowLayout::layOutUntil(std::size_t offset, std::size_t row, std::size_t bytes) const {
  if (complete_) return;
  Builder out{blocks_, rows_};
  RunFinder runs{plain_, fits_, metrics_.width};
  const Whole t{text_};
  std::size_t s = lastStart();
  const std::size_t from = s;
  while (s <= offset || rows_ <= row || s - from < bytes) {
    const std::size_t next = nextStart(t, s, metrics_, plain_, fixed_);
    if (next == kNone) {
      complete_ = true;
      island_.clear();
      return;
    }
    s = runs.record(out, t, next, std::min(t.size(), next + steps_.runScan));
  }
  dropReachedIsland();  // nothing above reads the island
}

void RowLayout::dropReachedIsland() const {
  // The rows from the start now reach the island's text or its numbers: they take over.
  if (!island_.empty() && (lastStart() >= islandStart_ || rows_ >= islandRow_)) island_.clear();
}

bool RowLayout::known(std::size_t row) const {
  if (row < rows_ || complete_) return true;
  if (island_.empty() || row < islandRow_) return false;
  const RowLayout& island = island_.front();
  return island.complete_ || row - islandRow_ < island.rows_;
}

double RowLayout::bytesPerRow() const {
  const std::size_t last = lastStart();
  if (rows_ > 1 && last > 0) return static_cast<double>(last) / static_cast<double>(rows_ - 1);
  double sum = 0;  // nothing to go by yet: printable characters of average width
  for (int c = 32; c < 127; ++c) sum += metrics_.advance[static_cast<std::size_t>(c)];
  return std::max(sum > 0 ? metrics_.width / (sum / 95) : 1.0, 1.0);
}

// Makes `row` known: by laying out up to it when that is near, else by an island around it.
void RowLayout::reachRow(std::size_t row) const {
  const double perRow = bytesPerRow();
  // The last row known before it, in the island or from the start (which ends before the
  // island, so a jump past the one is a jump past both).
  const bool inIsland = !island_.empty() && row >= islandRow_;
  const std::size_t from = inIsland ? islandStart_ + island_.front().lastStart() : lastStart();
  const std::size_t fromRow = inIsland ? islandRow_ + island_.front().rows_ - 1 : rows_ - 1;
  double at = static_cast<double>(from) + static_cast<double>(row - fromRow) * perRow;
  if (!inIsland && !island_.empty() && islandRow_ - row < row - fromRow) {
    // Nearer the island than the rows known: counted back from the island.
    at = static_cast<double>(islandStart_) - static_cast<double>(islandRow_ - row) * perRow;
  }
  if (at - static_cast<double>(from) > static_cast<double>(steps_.jump)) {
    placeIsland(static_cast<std::size_t>(std::min(at, static_cast<double>(text_.size()))), row);
  }
  if (known(row)) return;
  if (!island_.empty() && row >= islandRow_) {
    island_.front().hasRow(row - islandRow_);
  } else {
    layOutUntil(0, row, 0);
  }
}

// Makes the row holding `offset` known, the same way.
void RowLayout::reachOffset(std::size_t offset) const {
  const bool inIsland = !island_.empty() && offset >= islandStart_;
  const std::size_t from = inIsland ? islandStart_ + island_.front().lastStart() : lastStart();
  if (offset <= from || (inIsland && island_.front().complete_)) return;
  if (offset - from > steps_.jump) placeIsland(offset, kNone);
  if (!island_.empty() && offset >= islandStart_) {
    island_.front().rowOf(offset - islandStart_);
  } else {
    layOutUntil(offset, 0, 0);
  }
}

// Right after a line feed a row certainly starts; otherwise rows are taken to go on in the
// phase of the last run of equal rows known, or to start at the offset itself.
std::size_t RowLayout::islandStartNear(std::size_t offset) const {
  const std::size_t last = lastStart();
  const std::size_t from = std::max(last + 1, offset > kLineLookBack ? offset - kLineLookBack : 0);
  if (offset > from) {
    const std::size_t lf = text_.substr(from, offset - from).rfind('\n');
    if (lf != std::string_view::npos) return from + lf + 1;
  }
  const Block& b = blocks_.back();
  if (b.step != 0) return last + (offset - last) / b.step * b.step;
  return offset;
}

// Lays out rows from an estimated start before `offset`, numbered so that `row` (when given)
// is the one holding `offset`, or else by the rows per byte known so far. Rows of an island
// already there keep their numbers where the new rows meet them.
void RowLayout::placeIsland(std::size_t offset, std::size_t row) const {
  const double perRow = bytesPerRow();
  const auto lead = static_cast<std::size_t>(static_cast<double>(kIslandLead) * perRow);
  const std::size_t start = islandStartNear(offset > lead ? offset - lead : 0);
  if (start <= lastStart() + 1 || start > text_.size()) return;
  LayoutSteps steps = steps_;
  steps.jump = std::numeric_limits<std::size_t>::max();  // an island lays its own rows out in order
  RowLayout next(steps);
  next.reset(text_.substr(start), metrics_);
  std::size_t first = 0;
  bool numbered = false;
  if (!island_.empty() && start < islandStart_ && islandStart_ - start <= steps_.jump) {
    // Where the new rows meet the old island's, both number the row alike.
    const RowLayout& old = island_.front();
    for (std::size_t k = 0; k < std::min<std::size_t>(old.rows_, kIslandLead) && !numbered; ++k) {
      const std::size_t at = islandStart_ + old.rowStart(k) - start;
      const std::size_t r = next.rowOf(at);
      if (next.rowStart(r) == at && islandRow_ + k >= r) {
        first = islandRow_ + k - r;
        numbered = true;
      }
    }
  }
  if (!numbered && row != kNone) {
    const std::size_t r = next.rowOf(offset - start);
    numbered = row >= r;
    first = row - r;
  }
  if (!numbered) {
    first = rows_ - 1 + static_cast<std::size_t>(static_cast<double>(start - lastStart()) / perRow);
  }
  if (first < rows_ + 1) return;  // the estimate falls among the rows known: lay out instead
  island_.clear();
  island_.push_back(std::move(next));
  islandStart_ = start;
  islandRow_ = first;
}

bool RowLayout::layOutMore(std::size_t bytes) const {
  layOutUntil(0, 0, bytes);
  return complete_;
}

std::size_t RowLayout::lastStart() const {
  const Block& b = blocks_.back();
  return startIn(b, b.count - 1);
}

std::size_t RowLayout::blockOfRow(std::size_t row) const {
  const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                   [](std::size_t r, const Block& b) { return r < b.firstRow; });
  return static_cast<std::size_t>(it - blocks_.begin()) - 1;
}

std::size_t RowLayout::blockOfOffset(std::size_t offset) const {
  const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), offset,
                                   [](std::size_t o, const Block& b) { return o < b.start; });
  return static_cast<std::size_t>(it - blocks_.begin()) - 1;
}

std::size_t RowLayout::rowCount() const {
  layOutUntil(kNone, 0, 0);
  return rows_;
}

std::size_t RowLayout::lastRow() const {
  if (!complete_ && !island_.empty() && island_.front().complete_)
    return islandRow_ + island_.front().rows_ - 1;
  return rowCount() - 1;
}

void RowLayout::rebind(std::string_view text) noexcept {
  text_ = text;
  if (island_.empty()) return;
  if (islandStart_ > text.size()) {
    island_.clear();  // not the same text after all: laid out again when looked at
  } else {
    island_.front().rebind(text.substr(islandStart_));
  }
}

std::size_t RowLayout::blockCount() const {
  return blocks_.size() + (island_.empty() ? 0 : island_.front().blockCount());
}

std::size_t RowLayout::rowStart(std::size_t row) const {
  if (!known(row)) reachRow(row);
  if (!island_.empty() && row >= islandRow_) return islandStart_ + island_.front().rowStart(row - islandRow_);
  const Block& b = blocks_[blockOfRow(row)];
  return startIn(b, row - b.firstRow);
}

std::size_t RowLayout::rowEnd(std::size_t row) const {
  return hasRow(row + 1) ? rowStart(row + 1) : text_.size();
}

bool RowLayout::hasRow(std::size_t row) const {
  if (!known(row)) reachRow(row);
  if (!island_.empty() && row >= islandRow_) return island_.front().hasRow(row - islandRow_);
  return row < rows_;
}

std::size_t RowLayout::rowOf(std::size_t offset) const {
  if (!complete_ && offset > lastStart()) reachOffset(offset);
  if (!island_.empty() && offset >= islandStart_)
    return islandRow_ + island_.front().rowOf(offset - islandStart_);
  const Block& b = blocks_[blockOfOffset(offset)];
  return b.firstRow + rowIn(b, offset);
}

std::vector<std::size_t> RowLayout::starts() const {
  std::vector<std::size_t> all;
  all.reserve(rowCount());
  for (const Block& b : blocks_) {
    for (std::size_t k = 0; k < b.count; ++k) all.push_back(startIn(b, k));
  }
  return all;
}

std::size_t RowLayout::estimatedRowCount() const {
  if (complete_) return rows_;
  if (!island_.empty()) return islandRow_ + island_.front().estimatedRowCount();
  const double rest = static_cast<double>(text_.size() - lastStart()) / bytesPerRow();
  return rows_ + static_cast<std::size_t>(std::ceil(rest));
}

RowLayout::Patch RowLayout::prepare(std::string_view oldText, std::size_t pos, std::size_t removed,
                                    std::string_view inserted, const WrapMetrics& m) {
  Patch p;
  p.delta = static_cast<std::ptrdiff_t>(inserted.size()) - static_cast<std::ptrdiff_t>(removed);
  p.newSize = oldText.size() - removed + inserted.size();
  const Spliced t{oldText, pos, removed, inserted};
  const std::size_t tailFrom = pos + inserted.size();  // unchanged bytes start here
  const std::size_t oldLast = lastStart();             // no row after this one is known yet

  // A row's break depends on its characters up to the one that did not fit, which lies at
  // most at the start of the row after next; the byte before `pos` counts too, since a CR
  // is drawn differently once an LF follows it. Rows are not laid out any further for this.
  const std::size_t anchor = pos > 0 ? pos - 1 : 0;
  const Block& held = blocks_[blockOfOffset(anchor)];
  const std::size_t row = held.firstRow + rowIn(held, anchor);
  const std::size_t firstRow = row >= 2 ? row - 2 : 0;
  p.firstBlock = blockOfRow(firstRow);
  const Block& fb = blocks_[p.firstBlock];
  std::size_t rows = fb.firstRow;
  Builder out{p.fresh, rows};
  // The rows before firstRow end before the edit; firstRow's own characters may change, so it
  // never joins a run kept from before.
  out.copy(fb, 0, firstRow - fb.firstRow, 0);
  out.row(startIn(fb, firstRow - fb.firstRow));
  p.endBlock = blocks_.size();

  if (!complete_ && anchor >= oldLast) {
    p.cut = true;  // the edit is past the rows known: they simply end a little earlier
  } else {
    RunFinder runs{plain_, fits_, m.width};
    std::size_t s = startIn(fb, firstRow - fb.firstRow);
    std::size_t spent = 0;
    for (;;) {
      const std::size_t next = nextStart(t, s, m, plain_, fixed_);
      if (next == kNone) {
        p.complete = true;
        break;
      }
      spent += next - s;
      s = next;
      if (s < tailFrom) {
        s = runs.record(out, t, s, tailFrom);
      } else {
        const std::size_t old = shifted(s, -p.delta);
        if (old > oldLast && !complete_) {
          out.row(s);
          p.cut = true;  // the old rows here were not known either
          break;
        }
        const std::size_t j = blockOfOffset(old);
        const Block& b = blocks_[j];
        const std::size_t k = rowIn(b, old);
        if (startIn(b, k) == old) {  // from here on the rows are the old ones, moved
          out.copy(b, k, b.count, p.delta);
          p.endBlock = j + 1;
          p.complete = complete_;
          break;
        }
        if (b.step != 0 && old < b.start + b.count * b.step) {  // inside a run of equal rows, unchanged
          const std::size_t runEnd = shifted(b.start + b.count * b.step, p.delta);
          const std::size_t count = (runEnd - 1 - s) / b.step;
          if (count > 0) {
            out.run(s, b.step, count, b.advance);
            s += count * b.step;
          }
        }
        out.row(s);
      }
      if (spent > inserted.size() + steps_.editBudget) {
        p.cut = true;  // the rows do not meet again soon: lay the rest out on demand
        break;
      }
    }
  }
  if (!island_.empty()) {
    if (pos >= islandStart_) {
      p.island.push_back(
          island_.front().prepare(oldText.substr(islandStart_), pos - islandStart_, removed, inserted, m));
    } else {
      p.dropIsland = pos + removed > islandStart_;
    }
  }
  blocks_.reserve(p.firstBlock + p.fresh.size() + (p.cut ? 0 : blocks_.size() - p.endBlock));
  return p;
}

void RowLayout::apply(Patch&& p, std::string_view newText) noexcept {
  text_ = newText;
  const auto first = blocks_.begin() + static_cast<std::ptrdiff_t>(p.firstBlock);
  const auto end = p.cut ? blocks_.end() : blocks_.begin() + static_cast<std::ptrdiff_t>(p.endBlock);
  for (auto it = end; it != blocks_.end(); ++it) it->start = shifted(it->start, p.delta);
  const auto at = blocks_.erase(first, end);
  // Room was reserved by prepare(), and blocks move without throwing.
  blocks_.insert(at, std::make_move_iterator(p.fresh.begin()), std::make_move_iterator(p.fresh.end()));
  std::size_t row = blocks_[p.firstBlock].firstRow;
  for (auto it = blocks_.begin() + static_cast<std::ptrdiff_t>(p.firstBlock); it != blocks_.end(); ++it) {
    it->firstRow = row;
    row += it->count;
  }
  rows_ = row;
  complete_ = !p.cut && p.complete;
  if (island_.empty()) return;
  if (complete_ || p.dropIsland) {
    island_.clear();
  } else if (!p.island.empty()) {
    island_.front().apply(std::move(p.island.front()), newText.substr(islandStart_));
  } else {  // the edit lies before the island, which moves with its text
    islandStart_ = shifted(islandStart_, p.delta);
    island_.front().rebind(newText.substr(islandStart_));
  }
  dropReachedIsland();
}

}  // namespace textbox
