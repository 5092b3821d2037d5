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

// Decodes strIn in groups of four positions counted from its start. A character outside
// the alphabet ("=", blanks, line breaks, anything else) keeps its position with digit
// value -1; each group yields one byte for each of its 2nd, 3rd and 4th digits that is not
// -1, computed from the raw digits with floor division and the low eight bits kept.
std::string base64_decodeTest2(std::string_view strIn);

}  // namespace codec
