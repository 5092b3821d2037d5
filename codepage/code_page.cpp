/*
 * Converts text between UTF-8 and a single-byte code page. fromUtf8 decodes one UTF-8 sequence at
 * a time, and fromUnicode maps each code point to a byte: directly below 0x80 and from 0xA0 to
 * 0xFF, or through kHighCodes for the remaining bytes. Anything else becomes kReplacement and is
 * counted. toUtf8 goes the other way, passing each byte through toUnicode and appending one to
 * three UTF-8 bytes.
 */
#include "codepage/code_page.h"

namespace code_page {

bool fromUnicode(char32_t ch, char& code) {
  if (ch < 0x80 || (ch >= 0xA0 && ch < 0x100)) {
    code = static_cast<char>(ch);
    return true;
  }
  // Linear search; index i stands for byte 0x80 + i, so a match at i = 3 gives 0x83.
  for (std::size_t i = 0; i < kHighCodes.size(); ++i) {
    if (kHighCodes[i] == ch) {
      code = static_cast<char>(0x80 + i);
      return true;
    }
  }
  // `code` is still set, so fromUtf8 appends kReplacement and only counts the miss.
  code = kReplacement;
  return false;
}

namespace {

// Decodes one UTF-8 sequence at `pos`, advancing it; returns U+FFFD (never in the code page)
// for a malformed, overlong or truncated sequence, consuming one byte.
char32_t nextCodePoint(std::string_view utf8, std::size_t& pos) {
  // Precondition: pos < utf8.size(); fromUtf8's loop guarantees it.
  const auto lead = static_cast<unsigned char>(utf8[pos++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // Example: lead 0xC3 gives extra 1 and cp 0x03; then continuation 0xA9 gives 0x03 << 6 | 0x29 =
  // 0xE9.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return U'\uFFFD';
  }
  // Works on a copy, so a bad sequence advances `pos` past the lead byte only.
  std::size_t p = pos;
  for (int i = 0; i < extra; ++i, ++p) {
    if (p >= utf8.size() || (static_cast<unsigned char>(utf8[p]) & 0xC0) != 0x80) return U'\uFFFD';
    cp = cp << 6 | (static_cast<unsigned char>(utf8[p]) & 0x3F);
  }
  // Rejects overlong forms (C0 80 would give 0, below min 0x80), values past U+10FFFF and
  // surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return U'\uFFFD';
  pos = p;
  return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {  // every character of the code page lies in the Basic Multilingual Plane
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string fromUtf8(std::string_view utf8, std::size_t* replaced) {
  std::string out;
  // Each sequence yields exactly one byte, so the output never exceeds the input size.
  out.reserve(utf8.size());
  std::size_t misses = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    char code = 0;
    if (!fromUnicode(nextCodePoint(utf8, pos), code)) ++misses;
    out += code;
  }
  // Adds to *replaced rather than overwriting it, so counts accumulate across calls.
  if (replaced != nullptr) *replaced += misses;
  return out;
}

std::string toUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (const char c : text) appendUtf8(out, toUnicode(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace code_page
