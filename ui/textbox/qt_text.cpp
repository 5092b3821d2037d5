/*
 * Converts code-page bytes to UTF-16 one QChar per byte through code_page::toUnicode, and back one
 * byte per character through code_page::fromUnicode.
 */
#include "ui/textbox/qt_text.h"

#include "codepage/code_page.h"

namespace ui {

QString toQString(std::string_view bytes) {
  QString s(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = s.data();
  for (const char c : bytes) {
    *out++ = QChar(static_cast<char16_t>(code_page::toUnicode(static_cast<unsigned char>(c))));
  }
  return s;
}

std::string fromQString(QStringView text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t ch = text[i].unicode();
    // An unpaired surrogate is passed on alone as its own value.
    if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    char code = 0;
    code_page::fromUnicode(ch, code);
    out += code;
  }
  return out;
}

}  // namespace ui
