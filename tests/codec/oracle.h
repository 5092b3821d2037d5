// The codec's rules written out as plainly as possible: 1-based positions, one lookup per
// character by searching the alphabet, repeated concatenation. Slow and obviously right;
// the fast codec must give the same bytes for every input.
#pragma once

#include <string>
#include <string_view>

namespace oracle {

inline const std::string kAlphabet =
    std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + "abcdefghijklmnopqrstuvwxyz" + "0123456789" + "+/";

inline std::string indexToChar(long n) {
  if (n >= 0 && n < 64) return kAlphabet.substr(static_cast<std::size_t>(n), 1);
  return "";
}

inline long charToIndex(const std::string& ch) {
  if (ch.empty()) return -1;
  const auto pos = kAlphabet.find(ch);
  return pos == std::string::npos ? -1 : static_cast<long>(pos);
}

// Floor division, written without relying on how the language rounds negative quotients.
inline long floorDiv(long a, long b) {
  long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

inline long codeAt(std::string_view s, std::size_t pos1) { return static_cast<unsigned char>(s[pos1 - 1]); }

inline std::string encode(std::string_view strIn) {
  const std::size_t L = strIn.size();
  std::string result;
  for (std::size_t i = 1; i <= L; i += 3) {
    const long a = codeAt(strIn, i);
    const long b = i + 1 <= L ? codeAt(strIn, i + 1) : 0;
    const long c = i + 2 <= L ? codeAt(strIn, i + 2) : 0;
    const long d1 = floorDiv(a, 4);
    const long d2 = (a & 3) * 16 + floorDiv(b, 16);
    const long d3 = L >= i + 1 ? (b & 15) * 4 + floorDiv(c, 64) : -1;
    const long d4 = L >= i + 2 ? (c & 63) : -1;
    result += indexToChar(d1) + indexToChar(d2) + indexToChar(d3) + indexToChar(d4);
  }
  return result;
}

// Space, tab, line feed, vertical tab, form feed and carriage return.
inline bool isWhitespace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// First leaves out the whitespace, then reads what remains in groups of four positions.
inline std::string decode(std::string_view text) {
  std::string strIn;
  for (const char ch : text)
    if (!isWhitespace(ch)) strIn += ch;
  const std::size_t L = strIn.size();
  std::string result;
  for (std::size_t i = 1; i <= L; i += 4) {
    long d[4];
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t pos = i + k;
      d[k] = charToIndex(pos <= L ? std::string(1, strIn[pos - 1]) : std::string());
    }
    // AND 255 on a two's-complement value: the low eight bits, also for negative sums.
    if (d[1] >= 0) result += static_cast<char>((d[0] * 4 + floorDiv(d[1], 16)) & 255);
    if (d[2] >= 0) result += static_cast<char>((d[1] * 16 + floorDiv(d[2], 4)) & 255);
    if (d[3] >= 0) result += static_cast<char>((d[2] * 64 + d[3]) & 255);
  }
  return result;
}

}  // namespace oracle
