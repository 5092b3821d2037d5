// Text leaving and entering the box other than by keys: the clipboard, the primary selection
// (select to copy, middle-click to paste, where the platform has one) and drag and drop.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <cstdint>
#include <new>

#include "ui/textbox/qt_text.h"
#include "ui/textbox/text_box.h"

namespace ui {
namespace {

// The primary selection, converted only when another program asks for it, so that selecting
// in a huge text costs nothing until then; empty once the box or its text changed.
class PrimarySelection : public QMimeData {
 public:
  // The generation is captured now, so a later request can tell that the text has changed since.
  PrimarySelection(const TextBox* box, std::pair<std::size_t, std::size_t> range)
      : box_(box), range_(range), generation_(box->generation()) {}
  QStringList formats() const override { return {kPlain}; }
  bool hasFormat(const QString& format) const override { return format == kPlain; }

 protected:
  QVariant retrieveData(const QString& format, QMetaType) const override {
    // The range may no longer fit a changed text, so an empty value is returned once the box is
    // gone or its generation moved.
    if (format != kPlain || box_.isNull() || box_->generation() != generation_) return {};
    return toQString(std::string_view(box_->text()).substr(range_.first, range_.second - range_.first));
  }

 private:
  inline static const QString kPlain = QStringLiteral("text/plain");
  QPointer<const TextBox> box_;
  std::pair<std::size_t, std::size_t> range_;
  std::uint64_t generation_;
};

}  // namespace

void TextBox::copy() const {
  if (!hasSelectedText()) return;
  const auto [b, e] = selection();
  QGuiApplication::clipboard()->setText(toQString(std::string_view(text()).substr(b, e - b)));
}

void TextBox::cut() {
  copy();
  deleteSelection();
}

void TextBox::paste() { insertFromMime(QGuiApplication::clipboard()->mimeData()); }

void TextBox::insertFromMime(const QMimeData* mime) {
  // Text that cannot be converted or inserted for lack of memory is dropped, so the exception
  // never leaves the event handler.
  if (mime == nullptr || !mime->hasText()) return;
  try {
    insert(fromQString(mime->text()));
  } catch (const std::bad_alloc&) {
  }
}

void TextBox::setPrimarySelection() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->supportsSelection() || !hasSelectedText()) return;
  // The clipboard takes ownership of the data. Only the range is stored, and the text is converted
  // on request.
  clipboard->setMimeData(new PrimarySelection(this, selection()), QClipboard::Selection);
}

void TextBox::pastePrimarySelection(const QPoint& viewportPos) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->supportsSelection()) return;
  // The caret moves to the clicked point first, so the insertion lands there.
  const auto [offset, atEnd] = hitTest(viewportPos);
  moveCaret(offset, false, atEnd);
  insertFromMime(clipboard->mimeData(QClipboard::Selection));
}

void TextBox::startDrag() {
  const auto [b, e] = selection();
  auto* mime = new QMimeData;
  mime->setText(toQString(std::string_view(text()).substr(b, e - b)));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  // dropEvent() sets this when the drop landed in this same box and has already removed the
  // dragged text.
  droppedOnSelf_ = false;
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  // The source is deleted only for a move to some other target, and only while the selection is
  // still the dragged range.
  if (action == Qt::MoveAction && !droppedOnSelf_ && selection() == std::pair{b, e}) {
    deleteSelection();
  }
}

void TextBox::dragEnterEvent(QDragEnterEvent* e) { dragMoveEvent(e); }

void TextBox::dragMoveEvent(QDragMoveEvent* e) {
  if (!e->mimeData()->hasText()) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  // dropPos_ records where a drop would go; npos means nowhere.
  dropPos_ = offsetAt(e->position().toPoint());
  viewport()->update();
}

void TextBox::dragLeaveEvent(QDragLeaveEvent*) {
  dropPos_ = std::string::npos;
  viewport()->update();
}

void TextBox::dropEvent(QDropEvent* e) {
  // This is cleared before any early return, so every path removes the drop position.
  dropPos_ = std::string::npos;
  viewport()->update();
  if (!e->mimeData()->hasText()) {
    e->ignore();
    return;
  }
  std::size_t at = offsetAt(e->position().toPoint());
  std::string bytes;
  try {
    bytes = fromQString(e->mimeData()->text());
  } catch (const std::bad_alloc&) {
    e->ignore();
    return;
  }
  const auto [b, end] = selection();
  if (e->source() == this && e->dropAction() == Qt::MoveAction) {
    // A drop inside or at the edge of the dragged range changes nothing. IgnoreAction makes exec()
    // in startDrag() return no move, so nothing is deleted there.
    if (at >= b && at <= end) {  // dropped onto itself: nothing moves
      e->setDropAction(Qt::IgnoreAction);
      e->accept();
      return;
    }
    droppedOnSelf_ = true;
    replaceRange(b, end - b, {});
    // The target shifts left by the removed length: with [2, 5) dragged and dropped at 9, the text
    // goes in at 6.
    if (at > end) at -= end - b;
  }
  setSelection(at, at);
  // The dropped text ends up selected only if the insertion succeeded.
  if (replaceRange(at, 0, bytes)) setSelection(at, at + bytes.size());
  e->acceptProposedAction();
}

}  // namespace ui
