/*
 * Classifies each byte through a table built at compile time, then moves a caret by characters,
 * words and lines over those classes. Character steps treat a CR LF pair as one step, while word
 * moves and word selection scan runs of one class.
 */
#include "ui/textbox/text_nav.h"

#include <array>

namespace textbox {
namespace {

// Later assignments override earlier ones, so the exceptions and the space and break bytes must
// come after the ranges that cover them.
constexpr std::array<CharClass, 256> kClasses = [] {
  std::array<CharClass, 256> c{};
  for (auto& k : c) k = CharClass::Other;
  for (int i = '0'; i <= '9'; ++i) c[i] = CharClass::Word;
  // Lowercase ASCII letters sit 32 above their uppercase ones.
  for (int i = 'A'; i <= 'Z'; ++i) c[i] = c[i + 32] = CharClass::Word;
  c['_'] = CharClass::Word;
  // Letters of the code page: Š Œ Ž š œ ž Ÿ ƒ ª µ º and À-ÿ except × and ÷.
  for (int i : {0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0x83, 0xAA, 0xB5, 0xBA}) {
    c[i] = CharClass::Word;
  }
  for (int i = 0xC0; i <= 0xFF; ++i) c[i] = CharClass::Word;
  c[0xD7] = c[0xF7] = CharClass::Other;
  c[' '] = c['\t'] = c[0xA0] = CharClass::Space;
  c['\n'] = c['\r'] = CharClass::Break;
  return c;
}();

// The cast keeps bytes above 127 from indexing the table with a negative value where char is
// signed.
CharClass at(std::string_view t, std::size_t i) { return classOf(static_cast<unsigned char>(t[i])); }

// True only when p lies between a CR and its LF.
bool splitsPair(std::string_view t, std::size_t p) {
  return p > 0 && p < t.size() && t[p - 1] == '\r' && t[p] == '\n';
}

}  // namespace

CharClass classOf(unsigned char code) { return kClasses[code]; }

std::size_t snapBack(std::string_view t, std::size_t p) { return splitsPair(t, p) ? p - 1 : p; }

// In "a\r\nb", p=1 sees the pair split at 2 and returns 3, past both bytes.
std::size_t nextChar(std::string_view t, std::size_t p) {
  if (p >= t.size()) return t.size();
  return splitsPair(t, p + 1) ? p + 2 : p + 1;
}

std::size_t prevChar(std::string_view t, std::size_t p) {
  if (p == 0) return 0;
  return splitsPair(t, p - 1) ? p - 2 : p - 1;
}

// In "ab  cd", p=0 skips the run "ab" to 2, then the spaces to 4. A line break is a step of its
// own.
std::size_t nextWord(std::string_view t, std::size_t p) {
  if (p >= t.size()) return t.size();
  const CharClass c = at(t, p);
  if (c == CharClass::Break) return nextChar(t, p);
  if (c != CharClass::Space) {
    while (p < t.size() && at(t, p) == c) ++p;
  }
  while (p < t.size() && at(t, p) == CharClass::Space) ++p;
  return p;
}

std::size_t prevWord(std::string_view t, std::size_t p) {
  while (p > 0 && at(t, p - 1) == CharClass::Space) --p;
  if (p == 0) return 0;
  const CharClass c = at(t, p - 1);
  if (c == CharClass::Break) return prevChar(t, p);
  while (p > 0 && at(t, p - 1) == c) --p;
  return p;
}

std::pair<std::size_t, std::size_t> wordAt(std::string_view t, std::size_t p) {
  if (t.empty()) return {0, 0};
  // In "ab\n", p=2 sits on the break after a word, so the word left of it is chosen: {0, 2}.
  if (p >= t.size() || (at(t, p) == CharClass::Break && p > 0 && at(t, p - 1) != CharClass::Break)) {
    p = p > 0 ? p - 1 : 0;  // the character left of the caret when at a line's end
  }
  const CharClass c = at(t, p);
  if (c == CharClass::Break) {
    const std::size_t b = snapBack(t, p);
    return {b, nextChar(t, b)};
  }
  std::size_t b = p;
  std::size_t e = p;
  while (b > 0 && at(t, b - 1) == c) --b;
  while (e < t.size() && at(t, e) == c) ++e;
  return {b, e};
}

std::pair<std::size_t, std::size_t> lineAt(std::string_view t, std::size_t p) {
  // Searching from p-1 lets a caret just after a LF start the next line. In "ab\ncd", p=3 gives
  // {3, 5}, and p=2 gives {0, 3} with the break.
  const std::size_t before = p > 0 ? t.rfind('\n', p - 1) : std::string_view::npos;
  const std::size_t b = before == std::string_view::npos ? 0 : before + 1;
  const std::size_t lf = t.find('\n', p);
  return {b, lf == std::string_view::npos ? t.size() : lf + 1};
}

}  // namespace textbox
