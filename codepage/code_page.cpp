#include "codepage/code_page.h"

namespace code_page {

bool fromUnicode(char32_t ch, char& code) {
  if (ch < 0x80 || (ch >= 0xA0 && ch < 0x100)) {
    code = static_cast<char>(ch);
    return true;
  }
  for (std::size_t i = 0; i < kHighCodes.size(); ++i) {
    if (kHighCodes[i] == ch) {
      code = static_cast<char>(0x80 + i);
      return true;
    }
  }
  code = kReplacement;
  return false;
}

namespace {

// Decodes one UTF-8 sequence at `pos`, advancing it past the sequence. An ill-formed
// sequence gives U+FFFD (never in the code page) once for each maximal subpart, as Unicode
// recommends: the longest start of a well-formed sequence, or else a single byte. So a
// sequence cut short is one replacement, and a byte that cannot continue it starts anew.
char32_t nextCodePoint(std::string_view utf8, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(utf8[pos++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  // The range of the second byte; the later ones are always 0x80-0xBF. The narrow ranges
  // leave out overlong forms, surrogates and values above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return U'\uFFFD';
  }
  for (int i = 0; i < extra; ++i, low = 0x80, high = 0xBF) {
    if (pos >= utf8.size()) return U'\uFFFD';
    const auto byte = static_cast<unsigned char>(utf8[pos]);
    if (byte < low || byte > high) return U'\uFFFD';
    cp = cp << 6 | (byte & 0x3F);
    ++pos;
  }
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
  out.reserve(utf8.size());
  std::size_t misses = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    char code = 0;
    if (!fromUnicode(nextCodePoint(utf8, pos), code)) ++misses;
    out += code;
  }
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
