#include "ui/textbox/glyph_table.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "codepage/code_page.h"

namespace ui {
namespace {

constexpr float kBoxPadding = 2;
constexpr int kSpacesPerTab = 8;

// The character shown for a code, or none when the code is drawn as a hex box.
char32_t standIn(unsigned char code) {
  if (code < 0x20) return 0x2400 + code;  // control pictures ␀ .. ␟
  if (code == 0x7F) return 0x2421;        // ␡
  const char32_t ch = code_page::toUnicode(code);
  return ch >= 0x80 && ch < 0xA0 ? 0 : ch;  // the five unassigned codes are C1 controls
}

}  // namespace

GlyphTable::GlyphTable(const QFont& font) : font_(font), small_(font) {
  small_.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.7 : 7);
  const QFontMetricsF fm(font_);
  const QFontMetricsF sm(small_);
  rowHeight_ = static_cast<int>(std::ceil(fm.lineSpacing()));
  metrics_.tabStop = static_cast<float>(fm.horizontalAdvance(QLatin1Char(' ')) * kSpacesPerTab);
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<unsigned char>(c);
    Glyph& g = glyphs_[code];
    char32_t ch = standIn(code);
    if (ch != code_page::toUnicode(code) && !fm.inFontUcs4(ch)) ch = 0;  // no control picture
    const QString s = ch != 0 ? QString::fromUcs4(&ch, 1) : QString();
    qreal advance = s.isEmpty() ? 0 : fm.horizontalAdvance(s);
    if (advance <= 0) {  // no picture, or one the font draws with no width
      g.boxed = true;
      g.text.setText(QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper());
      g.text.prepare({}, small_);
      advance = sm.horizontalAdvance(g.text.text()) + 2 * kBoxPadding + 2;
    } else {
      g.text.setText(s);
      g.text.setTextFormat(Qt::PlainText);
      g.text.prepare({}, font_);
    }
    g.blank = code == ' ';
    metrics_.advance[code] = static_cast<float>(advance);
  }
  glyphs_['\t'].blank = glyphs_['\n'].blank = true;
  metrics_.advance['\n'] = 0;
  metrics_.advance['\t'] = 0;  // TABs take their width from the tab stops
}

textbox::WrapMetrics GlyphTable::metrics(float width) const {
  textbox::WrapMetrics m = metrics_;
  m.width = width;
  return m;
}

void GlyphTable::draw(QPainter& painter, unsigned char code, const QPointF& topLeft) const {
  const Glyph& g = glyphs_[code];
  if (g.blank) return;
  if (!g.boxed) {
    painter.drawStaticText(topLeft, g.text);
    return;
  }
  const QRectF box(topLeft.x() + 1, topLeft.y() + 2, metrics_.advance[code] - 2, rowHeight_ - 4);
  painter.setFont(small_);
  painter.drawRect(box);
  painter.drawStaticText(QPointF(box.x() + kBoxPadding, box.center().y() - g.text.size().height() / 2),
                         g.text);
  painter.setFont(font_);
}

void GlyphTable::begin(QPainter& painter) const {
  painter.setFont(font_);
  painter.setBrush(Qt::NoBrush);
}

}  // namespace ui
