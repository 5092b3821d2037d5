// Base64 over the standard alphabet, without "=" padding on output and lenient on input.
//
// A text is a byte string: each char holds one character code (0-255) of the
// Windows-1252 code page. Neither operation can fail; both are pure.
#pragma once

#include <string>
#include <string_view>

namespace codec {

// Encodes every byte of strIn, three bytes to four alphabet characters. A final group of
// one or two bytes gives two or three characters; no "=" and no line breaks are written.
std::string base64_encodetest2(std::string_view strIn);

// Decodes strIn with its whitespace (space, tab, line feed, vertical tab, form feed, carriage
// return) left out, in groups of four positions counted from the start of what remains. Any
// other character outside the alphabet ("=", "-", "_", NUL, codes 128-255, ...) keeps its
// position with digit value -1; each group yields one byte for each of its 2nd, 3rd and 4th
// digits that is not -1, computed from the raw digits with floor division and the low eight
// bits kept. The result has at most 3 bytes for every 4 characters of strIn (rounded up).
std::string base64_decodeTest2(std::string_view strIn);

}  // namespace codec
