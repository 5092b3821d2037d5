// Fixed positions that grow with the font.
//
// The window's controls sit at fixed rectangles, drawn up for a client area of a given size
// and for the toolkit's default font. Where the font is larger (a desktop's 10 or 11 pt font,
// a 12 pt font chosen for legibility), captions would be cut or run into the boxes beside
// them; then the client area and every rectangle are scaled by one factor, as dialog units
// grow with the font, so proportions stay and every caption fits. The factor never shrinks
// anything below its given size, and is worked out again when a font or the style changes.
// A label reaching into the box it names (its buddy) is clipped to stay off the box's
// inside, so a click anywhere inside the box's frame reaches the box.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <utility>
#include <vector>

class QLabel;
class QWidget;

namespace ui {

class ScaledLayout : public QObject {
  Q_OBJECT

 public:
  // Lays out children of `client`, whose own size is `size` at scale 1.
  ScaledLayout(QWidget* client, QSize size);

  // Places `widget` at `rect` (at scale 1) and keeps it there as the scale changes.
  void add(QWidget* widget, const QRect& rect);

  // Works out the scale from the controls' current fonts and applies it.
  void apply();

  double scale() const { return scale_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  double neededScale() const;
  const QRect* rectOf(const QWidget* widget) const;

  QWidget* client_;
  QSize size_;
  std::vector<std::pair<QPointer<QWidget>, QRect>> placed_;
  double scale_ = 1.0;
  bool applyPending_ = false;
};

}  // namespace ui
