// The wrapping rules stated plainly, row by row, as the reference the incremental layout is
// checked against: each row is measured from its own start, with no carried state.
#pragma once

#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "ui/textbox/row_layout.h"

namespace wrap_reference {

inline float width(const textbox::WrapMetrics& m, std::string_view t, std::size_t i, float x) {
  const auto c = static_cast<unsigned char>(t[i]);
  if (c == '\t') return m.tabStop - std::fmod(x, m.tabStop);
  if (c == '\n') return 0;
  if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') return 0;
  return m.advance[c];
}

inline std::vector<std::size_t> rowStarts(std::string_view t, const textbox::WrapMetrics& m) {
  std::vector<std::size_t> starts{0};
  std::size_t start = 0;
  for (;;) {
    float x = 0;
    std::size_t afterSpace = 0;
    std::size_t i = start;
    for (;; ++i) {
      if (i == t.size()) return starts;
      if (t[i] == '\n') {
        start = i + 1;  // a hard break
        break;
      }
      const float w = width(m, t, i, x);
      if (w > 0 && x + w > m.width && i > start) {
        start = afterSpace > start ? afterSpace : i;  // after the row's last space, else here
        break;
      }
      x += w;
      if (t[i] == ' ') afterSpace = i + 1;
    }
    starts.push_back(start);
  }
}

}  // namespace wrap_reference
