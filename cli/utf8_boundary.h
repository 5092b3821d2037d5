// Where a block of UTF-8 may be cut so that converting the pieces one after another gives
// the same result as converting the whole text at once.
#pragma once

#include <cstddef>
#include <string_view>

namespace cli {

// The length of the longest prefix of `block` that ends on a character boundary of any
// text that continues `block`: it leaves out only a trailing multi-byte sequence that is
// still missing bytes (at most three). Malformed bytes count as characters of their own.
std::size_t completeUtf8Prefix(std::string_view block);

}  // namespace cli
