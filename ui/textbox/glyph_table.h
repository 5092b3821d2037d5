// How each of the 256 codes is drawn in a font: its advance and its picture. Codes that would
// be invisible get a stand-in, so no character is ever hidden: control codes their Unicode
// control pictures (␀ ␍ ␡ ...) where the font has them, and otherwise, like codes the font
// draws with no width, a small box with the code in hex. TAB, LF and the CR of a CR LF draw nothing.
#pragma once

#include <QFont>
#include <QStaticText>
#include <array>

#include "ui/textbox/row_layout.h"

class QPainter;
class QPointF;

namespace ui {

class GlyphTable {
 public:
  explicit GlyphTable(const QFont& font);

  // Advances of the codes and tab stops, for wrapping at `width`.
  textbox::WrapMetrics metrics(float width) const;
  int rowHeight() const { return rowHeight_; }
  // Sets the painter up for draw().
  void begin(QPainter& painter) const;
  // Draws `code` with its top-left corner at `topLeft`, in the painter's pen.
  void draw(QPainter& painter, unsigned char code, const QPointF& topLeft) const;

 private:
  struct Glyph {
    QStaticText text;
    bool boxed = false;  // drawn as the hex code in a frame
    bool blank = false;  // nothing to draw
  };
  QFont font_;
  QFont small_;
  std::array<Glyph, 256> glyphs_;
  textbox::WrapMetrics metrics_;
  int rowHeight_ = 0;
};

}  // namespace ui
