#include "ui/scaled_layout.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// A label's caption has the room between the label's left edge and the left edge of the box
// it names. Qt's own default font (Sans Serif 9 pt, which is DejaVu Sans on most systems)
// needs 3 pixels more than that for "Decrypted:", and they fall on the colon's side bearing
// and the box's frame line; a caption that needs no more keeps the rectangles as given.
constexpr int kCaptionOverhang = 3;
// Once the layout has to grow, it grows until every caption ends this far before its box.
constexpr int kCaptionGap = 4;

int scaled(int value, double scale) { return static_cast<int>(std::lround(value * scale)); }

// Scales both edges, so controls that line up at scale 1 still line up.
QRect scaled(const QRect& rect, double scale) {
  return {QPoint(scaled(rect.left(), scale), scaled(rect.top(), scale)),
          QPoint(scaled(rect.right() + 1, scale) - 1, scaled(rect.bottom() + 1, scale) - 1)};
}

}  // namespace

ScaledLayout::ScaledLayout(QWidget* client, QSize size) : QObject(client), client_(client), size_(size) {
  client_->installEventFilter(this);
}

void ScaledLayout::add(QWidget* widget, const QRect& rect) {
  placed_.emplace_back(widget, rect);
  widget->installEventFilter(this);
  widget->setGeometry(scaled(rect, scale_));
}

const QRect* ScaledLayout::rectOf(const QWidget* widget) const {
  const auto found = std::find_if(placed_.begin(), placed_.end(),
                                  [widget](const auto& entry) { return entry.first == widget; });
  return found == placed_.end() ? nullptr : &found->second;
}

double ScaledLayout::neededScale() const {
  bool fitsAsGiven = true;
  double grow = 1.0;
  // `needed` pixels where the rectangles give `given` at scale 1; one pixel more when growing,
  // since both edges of a scaled rectangle round to whole pixels.
  const auto need = [&](int needed, int given, int allowance) {
    if (needed > given + allowance) fitsAsGiven = false;
    grow = std::max(grow, static_cast<double>(needed + 1) / given);
  };
  for (const auto& [widget, rect] : placed_) {
    if (widget == nullptr) continue;
    if (const auto* label = qobject_cast<const QLabel*>(widget.data())) {
      const QFontMetrics metrics = label->fontMetrics();
      need(metrics.height(), rect.height(), 0);
      const QRect* box = rectOf(label->buddy());
      const int right = box != nullptr && box->left() > rect.left() ? box->left() : rect.right() + 1;
      need(metrics.horizontalAdvance(label->text()) + kCaptionGap, right - rect.left(),
           kCaptionOverhang + kCaptionGap);
    } else if (const auto* button = qobject_cast<const QPushButton*>(widget.data())) {
      const QSize hint = button->sizeHint();
      need(hint.width(), rect.width(), 0);
      need(hint.height(), rect.height(), 0);
    }
  }
  return fitsAsGiven ? 1.0 : grow;
}

void ScaledLayout::apply() {
  applyPending_ = false;
  scale_ = neededScale();
  client_->setFixedSize(scaled(size_.width(), scale_), scaled(size_.height(), scale_));
  for (const auto& [widget, rect] : placed_) {
    if (widget != nullptr) widget->setGeometry(scaled(rect, scale_));
  }
}

bool ScaledLayout::eventFilter(QObject* watched, QEvent* event) {
  // A new application font reaches the controls one by one; lay out once they all have it.
  if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && !applyPending_) {
    applyPending_ = true;
    QMetaObject::invokeMethod(this, &ScaledLayout::apply, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ui
