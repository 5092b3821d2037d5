#include "ui/textbox/row_layout.h"

#include <algorithm>
#include <cmath>

namespace textbox {
namespace {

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

// Wraps `t` from the row start `start`, calling emit(rowStart) for each later row until it
// returns false.
template <class Bytes, class Emit>
void wrapFrom(const Bytes& t, std::size_t start, const WrapMetrics& m, Emit&& emit) {
  const std::size_t n = t.size();
  std::size_t rowStart = start;
  std::size_t afterSpace = 0;  // just after the row's last space; <= rowStart when none
  float x = 0;
  for (std::size_t i = start; i < n; ++i) {
    const unsigned char c = t.at(i);
    if (c == '\n') {
      rowStart = i + 1;
      x = 0;
      if (!emit(rowStart)) return;
      continue;
    }
    float w = widthAt(m, t, i, x);
    if (w > 0 && x + w > m.width && i > rowStart) {
      rowStart = afterSpace > rowStart ? afterSpace : i;
      if (!emit(rowStart)) return;
      x = 0;
      for (std::size_t j = rowStart; j < i; ++j) x += widthAt(m, t, j, x);
      w = widthAt(m, t, i, x);
      if (w > 0 && x + w > m.width && i > rowStart) {  // the carried word plus this one is too wide
        rowStart = i;
        if (!emit(rowStart)) return;
        x = 0;
        w = widthAt(m, t, i, x);
      }
    }
    x += w;
    if (c == ' ') afterSpace = i + 1;
  }
}

std::size_t shifted(std::size_t offset, std::ptrdiff_t delta) {
  return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + delta);
}

}  // namespace

float tabWidth(const WrapMetrics& m, float x) {
  return m.tabStop > 0 ? m.tabStop - std::fmod(x, m.tabStop) : 0;
}

float charWidth(const WrapMetrics& m, std::string_view text, std::size_t i, float x) {
  return widthAt(m, Whole{text}, i, x);
}

void RowLayout::reset(std::string_view text, const WrapMetrics& m) {
  std::vector<std::size_t> starts{0};
  wrapFrom(Whole{text}, 0, m, [&](std::size_t s) {
    starts.push_back(s);
    return true;
  });
  starts_.swap(starts);
  size_ = text.size();
}

std::size_t RowLayout::rowEnd(std::size_t row) const {
  return row + 1 < starts_.size() ? starts_[row + 1] : size_;
}

std::size_t RowLayout::rowOf(std::size_t offset) const {
  return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                                  starts_.begin()) -
         1;
}

RowLayout::Patch RowLayout::prepare(std::string_view oldText, std::size_t pos, std::size_t removed,
                                    std::string_view inserted, const WrapMetrics& m) {
  Patch p;
  p.delta = static_cast<std::ptrdiff_t>(inserted.size()) - static_cast<std::ptrdiff_t>(removed);
  p.newSize = oldText.size() - removed + inserted.size();
  // A row's break depends on its characters up to the one that did not fit, which lies at
  // most at the start of the row after next; the byte before `pos` counts too, since a CR
  // is drawn differently once an LF follows it.
  const std::size_t row = rowOf(pos > 0 ? pos - 1 : 0);
  p.firstRow = row >= 2 ? row - 2 : 0;

  const std::size_t tailFrom = pos + inserted.size();  // unchanged bytes start here
  std::size_t j =
      std::max(static_cast<std::size_t>(std::lower_bound(starts_.begin(), starts_.end(), pos + removed) -
                                        starts_.begin()),
               p.firstRow + 1);
  bool met = false;
  wrapFrom(Spliced{oldText, pos, removed, inserted}, starts_[p.firstRow], m, [&](std::size_t s) {
    if (s >= tailFrom) {
      while (j < starts_.size() && shifted(starts_[j], p.delta) < s) ++j;
      if (j < starts_.size() && shifted(starts_[j], p.delta) == s) {
        met = true;  // from here on the rows are the old ones, moved
        return false;
      }
    }
    p.fresh.push_back(s);
    return true;
  });
  p.oldEnd = met ? j : starts_.size();
  const std::size_t newCount = starts_.size() - (p.oldEnd - p.firstRow - 1) + p.fresh.size();
  starts_.reserve(newCount);
  return p;
}

void RowLayout::apply(Patch&& p) noexcept {
  for (auto it = starts_.begin() + static_cast<std::ptrdiff_t>(p.oldEnd); it != starts_.end(); ++it) {
    *it = shifted(*it, p.delta);
  }
  const auto first = starts_.begin() + static_cast<std::ptrdiff_t>(p.firstRow + 1);
  const auto oldCount = static_cast<std::ptrdiff_t>(p.oldEnd - p.firstRow - 1);
  const auto freshCount = static_cast<std::ptrdiff_t>(p.fresh.size());
  const auto common = std::min(oldCount, freshCount);
  std::copy_n(p.fresh.begin(), common, first);
  if (oldCount > freshCount) {
    starts_.erase(first + common, first + oldCount);
  } else {  // room was reserved by prepare(), so this does not allocate
    starts_.insert(first + common, p.fresh.begin() + common, p.fresh.end());
  }
  size_ = p.newSize;
}

}  // namespace textbox
