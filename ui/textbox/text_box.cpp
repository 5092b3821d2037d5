#include "ui/textbox/text_box.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QIcon>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>
#include <variant>

#include "ui/textbox/glyph_table.h"
#include "ui/textbox/qt_text.h"
#include "ui/textbox/text_box_accessible.h"
#include "ui/textbox/text_nav.h"

namespace ui {
namespace {

using textbox::Command;
using textbox::Where;
using Op = textbox::Command::Op;

constexpr int kMargin = 4;
constexpr int kAutoScrollMs = 50;
constexpr std::size_t kAnnouncedSize = 1 << 20;
constexpr std::size_t kLayoutStep = 1 << 20;  // bytes laid out per idle step, a few milliseconds

// Text a key press types: none for commands (Ctrl alone; Ctrl+Alt is AltGr on some
// platforms) and none for control characters such as TAB, CR or ESC.
bool typesText(const QKeyEvent* e) {
  const QString t = e->text();
  if (t.isEmpty()) return false;
  const auto mods = e->modifiers();
  if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) return false;
  const auto codes = t.toUcs4();
  return std::none_of(codes.begin(), codes.end(),
                      [](char32_t ch) { return QChar::category(ch) == QChar::Other_Control; });
}

// What a key does: a command of the control, or a transfer through the clipboard.
enum class Transfer { Copy, Cut, Paste };
using Action = std::variant<Command, Transfer>;

// Every key the box handles itself, so window shortcuts must not take them either: the
// platform's standard keys for each action, and a few keys of the box's own. The first row
// that matches wins.
struct KeyBinding {
  QKeySequence::StandardKey key;
  Action action;
  QKeyCombination alsoKey = Qt::Key_unknown;
};

constexpr KeyBinding kKeys[] = {
    {QKeySequence::SelectAll, Command{Op::SelectAll}},
    {QKeySequence::Copy, Transfer::Copy},
    {QKeySequence::Cut, Transfer::Cut},
    {QKeySequence::Paste, Transfer::Paste},
    {QKeySequence::Undo, Command{Op::Undo}},
    // Ctrl+Y redoes wherever Ctrl+Shift+Z does, as in the edit boxes of other desktops.
    {QKeySequence::Redo, Command{Op::Redo}, Qt::CTRL | Qt::Key_Y},
    {QKeySequence::Delete, Command{Op::Erase, Where::NextChar}},
    {QKeySequence::DeleteStartOfWord, Command{Op::Erase, Where::PreviousWord}},
    {QKeySequence::DeleteEndOfWord, Command{Op::Erase, Where::NextWord}},
    {QKeySequence::DeleteEndOfLine, Command{Op::Erase, Where::RowEnd}},
    {QKeySequence::InsertParagraphSeparator, Command{Op::InsertLineBreak}},
    {QKeySequence::InsertLineSeparator, Command{Op::InsertLineBreak}},
    {QKeySequence::MoveToNextChar, Command{Op::Move, Where::NextChar}},
    {QKeySequence::MoveToPreviousChar, Command{Op::Move, Where::PreviousChar}},
    {QKeySequence::SelectNextChar, Command{Op::Select, Where::NextChar}},
    {QKeySequence::SelectPreviousChar, Command{Op::Select, Where::PreviousChar}},
    {QKeySequence::MoveToNextWord, Command{Op::Move, Where::NextWord}},
    {QKeySequence::MoveToPreviousWord, Command{Op::Move, Where::PreviousWord}},
    {QKeySequence::MoveToStartOfLine, Command{Op::Move, Where::RowStart}},
    {QKeySequence::MoveToEndOfLine, Command{Op::Move, Where::RowEnd}},
    {QKeySequence::MoveToStartOfBlock, Command{Op::Move, Where::LineStart}},
    {QKeySequence::MoveToEndOfBlock, Command{Op::Move, Where::LineEnd}},
    {QKeySequence::MoveToStartOfDocument, Command{Op::Move, Where::DocumentStart}},
    {QKeySequence::MoveToEndOfDocument, Command{Op::Move, Where::DocumentEnd}},
    {QKeySequence::MoveToNextLine, Command{Op::Move, Where::NextRow}},
    {QKeySequence::MoveToPreviousLine, Command{Op::Move, Where::PreviousRow}},
    {QKeySequence::MoveToNextPage, Command{Op::Move, Where::NextPage}},
    {QKeySequence::MoveToPreviousPage, Command{Op::Move, Where::PreviousPage}},
    {QKeySequence::SelectNextWord, Command{Op::Select, Where::NextWord}},
    {QKeySequence::SelectPreviousWord, Command{Op::Select, Where::PreviousWord}},
    {QKeySequence::SelectStartOfLine, Command{Op::Select, Where::RowStart}},
    {QKeySequence::SelectEndOfLine, Command{Op::Select, Where::RowEnd}},
    {QKeySequence::SelectStartOfBlock, Command{Op::Select, Where::LineStart}},
    {QKeySequence::SelectEndOfBlock, Command{Op::Select, Where::LineEnd}},
    {QKeySequence::SelectStartOfDocument, Command{Op::Select, Where::DocumentStart}},
    {QKeySequence::SelectEndOfDocument, Command{Op::Select, Where::DocumentEnd}},
    {QKeySequence::SelectNextLine, Command{Op::Select, Where::NextRow}},
    {QKeySequence::SelectPreviousLine, Command{Op::Select, Where::PreviousRow}},
    {QKeySequence::SelectNextPage, Command{Op::Select, Where::NextPage}},
    {QKeySequence::SelectPreviousPage, Command{Op::Select, Where::PreviousPage}},
};

const KeyBinding* bindingOf(const QKeyEvent* e) {
  // As QKeyEvent::matches() compares: keypad and group switch make no difference.
  const QKeyCombination pressed(e->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier),
                                static_cast<Qt::Key>(e->key()));
  const auto* it = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const KeyBinding& b) {
    return e->matches(b.key) || (b.alsoKey.key() != Qt::Key_unknown && pressed == b.alsoKey);
  });
  return it != std::end(kKeys) ? it : nullptr;
}

// The box's frame, drawn by the style on top of the viewport and scroll bar: at fractional
// scale factors their device pixels overlap the frame's, which a frame drawn beneath them
// loses. It carries the box's focus state, which styles show on text boxes' frames.
class FrameOverlay : public QWidget {
 public:
  explicit FrameOverlay(QFrame* box) : QWidget(box), box_(box) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStyleOptionFrame opt;
    opt.initFrom(box_);
    opt.rect = rect();
    opt.frameShape = box_->frameShape();
    opt.state |= box_->frameShadow() == QFrame::Sunken ? QStyle::State_Sunken : QStyle::State_Raised;
    opt.lineWidth = box_->lineWidth();
    opt.midLineWidth = box_->midLineWidth();
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    const qreal unit = std::max<qreal>(1, std::floor(dpr));
    if (dpr == unit) {
      // Where the frame lies beneath the viewport or scroll bar, it stays hidden, as it is
      // on the standard text boxes.
      QRegion outside(rect());
      for (const QWidget* child : box_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != this && child->isVisible()) outside -= child->geometry();
      }
      p.setClipRegion(outside);
      box_->style()->drawControl(QStyle::CE_ShapedFrame, &opt, &p, box_);
      return;
    }
    // At a fractional scale the style's one-pixel lines fall between device pixels and the
    // rasterizer drops some of them. So the frame is drawn at a whole scale into an image of
    // the box's device pixels, which then lands on them one to one.
    const QSize device(static_cast<int>(width() * dpr), static_cast<int>(height() * dpr));
    if (image_.size() != device || opt.state != drawnState_ || opt.palette != drawnPalette_) {
      image_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
      image_.fill(Qt::transparent);
      image_.setDevicePixelRatio(unit);
      opt.rect = QRect(QPoint(0, 0), device / unit);
      QPainter ip(&image_);
      box_->style()->drawControl(QStyle::CE_ShapedFrame, &opt, &ip, box_);
      drawnState_ = opt.state;
      drawnPalette_ = opt.palette;
    }
    image_.setDevicePixelRatio(dpr);
    p.drawImage(QPointF(0, 0), image_);
  }

 private:
  QFrame* box_;
  QImage image_;  // the frame last drawn at a fractional scale, and for which state
  QStyle::State drawnState_;
  QPalette drawnPalette_;
};

bool isBackspace(const QKeyEvent* e) {
  return e->key() == Qt::Key_Backspace && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QAbstractScrollArea(parent), frameOverlay_(new FrameOverlay(this)) {
  installTextBoxAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setCursor(Qt::IBeamCursor);
  verticalScrollBar()->setSingleStep(1);
  // The range follows the layout as it completes, but not while the thumb is being dragged.
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
    updateScrollBar();
    if (!control_.rows().complete()) layoutTimer_.start(0, this);
  });
  rebuildGlyphs();
}

TextBox::~TextBox() = default;

// ---------------------------------------------------------------------------------------------
// Text and selection

void TextBox::setText(std::string bytes) {
  const textbox::WrapMetrics m = readyForText(bytes.size());
  apply(control_.setText(std::move(bytes), m));
}

TextBox::Replacement TextBox::prepareReplacement(std::string bytes) {
  const textbox::WrapMetrics m = readyForText(bytes.size());
  return control_.prepareReplacement(std::move(bytes), m);
}

void TextBox::commitReplacement(Replacement&& r) { apply(control_.commitReplacement(std::move(r))); }

// Before a whole new text of `size` bytes arrives: screen readers hear the old and new text
// unless they are huge, and a text that cannot fit is wrapped narrower by the scroll bar it
// will get, so that it is wrapped once, not again when the bar appears.
textbox::WrapMetrics TextBox::readyForText(std::size_t size) {
  control_.setKeepsRemovedText(announcing() && text().size() <= kAnnouncedSize && size <= kAnnouncedSize);
  QScrollBar* bar = verticalScrollBar();
  if (bar->maximum() != 0 || size <= fitsWithoutScrollBar()) return glyphs_->metrics(wrapWidth());
  const QScopedValueRollback defer(deferWrap_, true);
  bar->setRange(0, 1);
  const textbox::WrapMetrics m = glyphs_->metrics(wrapWidth());
  bar->setRange(0, 0);
  return m;
}

QString TextBox::plainText() const { return toQString(text()); }

void TextBox::setPlainText(const QString& text) { setText(fromQString(text)); }

std::string TextBox::selectedText() const {
  const auto [b, e] = selection();
  return std::string(text().substr(b, e - b));
}

void TextBox::setCursorPosition(std::size_t pos, bool keepAnchor) { moveCaret(pos, keepAnchor); }

void TextBox::setSelection(std::size_t anchor, std::size_t caret) {
  run([&](textbox::TextBoxControl& c) { return c.select(anchor, caret); });
}

void TextBox::moveCaret(std::size_t pos, bool keepAnchor, bool atRowEnd) {
  run([&](textbox::TextBoxControl& c) { return c.moveTo(pos, keepAnchor, atRowEnd); });
  if (keepAnchor) setPrimarySelection();
}

void TextBox::selectAll() { setSelection(0, text().size()); }

// ---------------------------------------------------------------------------------------------
// Following the control

bool TextBox::announcing() { return QAccessible::isActive(); }

void TextBox::apply(const textbox::ChangeSet& changes) {
  QScrollBar* bar = verticalScrollBar();
  if (changes.textChanged()) {
    updateScrollBar();
    if (changes.replaced) bar->setValue(0);
  }
  if (changes.textChanged() || changes.selectionChanged) viewport()->update();
  if (changes.scrollRows != 0) bar->setValue(bar->value() + static_cast<int>(changes.scrollRows));
  if (changes.caretPlaced) {
    ensureCaretVisible();
    restartBlink();
  }
  announceChanges(this, changes);
  if (changes.textChanged()) emit textChanged();
  if (changes.selectionChanged) emit selectionChanged();
  if (changes.caretMoved) emit cursorPositionChanged();
}

// ---------------------------------------------------------------------------------------------
// Editing

bool TextBox::replaceRange(std::size_t pos, std::size_t n, std::string_view bytes) {
  return run([&](textbox::TextBoxControl& c) { return c.replace(pos, n, bytes); });
}

void TextBox::insert(std::string_view bytes) {
  run([&](textbox::TextBoxControl& c) { return c.insert(bytes); });
}

void TextBox::deleteSelection() {
  run([](textbox::TextBoxControl& c) { return c.deleteSelection(); });
}

void TextBox::clear() { setText({}); }

void TextBox::undo() {
  run([](textbox::TextBoxControl& c) { return c.undo(); });
}

void TextBox::redo() {
  run([](textbox::TextBoxControl& c) { return c.redo(); });
}

// ---------------------------------------------------------------------------------------------
// Layout and geometry

void TextBox::rebuildGlyphs() {
  glyphs_ = std::make_unique<GlyphTable>(font());
  rewrap();
  updateScrollBar();
}

float TextBox::wrapWidth() const {
  const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
  return static_cast<float>(std::max(1, viewport()->width() - 2 * kMargin - caretWidth));
}

void TextBox::rewrap() {
  if (deferWrap_ || !glyphs_) return;
  const textbox::WrapMetrics m = glyphs_->metrics(wrapWidth());
  const textbox::WrapMetrics& old = control_.metrics();
  if (m.width == old.width && m.tabStop == old.tabStop && m.advance == old.advance) return;
  const std::size_t topOffset = control_.rows().rowStart(topRow());
  try {
    control_.setMetrics(m);
  } catch (const std::bad_alloc&) {
    return;  // keep the old rows; they are still a valid, if too wide, layout
  }
  // The row now holding the old top is found first: far into a huge text it may be laid out
  // from an estimate, which the range has to take in.
  const auto top = static_cast<int>(control_.rows().rowOf(topOffset));
  updateScrollBar();
  verticalScrollBar()->setValue(top);
  viewport()->update();
}

std::size_t TextBox::fitsWithoutScrollBar() const {
  // Every row holds at most two characters (one of them a TAB) per narrowest advance, plus a
  // CR LF, so a longer text surely needs more rows than are visible.
  const textbox::WrapMetrics& m = control_.metrics();
  float narrowest = m.tabStop;
  for (const float a : m.advance) {
    if (a > 0) narrowest = std::min(narrowest, a);
  }
  const auto perRow = static_cast<std::size_t>(wrapWidth() / std::max(narrowest, 1.0f));
  return visibleRows() * (2 * (perRow + 1) + 2);
}

void TextBox::updateScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  if (bar->isSliderDown()) return;
  // Until the rows are all laid out, their number is estimated from those that are.
  const std::size_t rows = control_.rows().estimatedRowCount();
  const std::size_t visible = visibleRows();
  bar->setPageStep(static_cast<int>(visible));
  bar->setRange(0, static_cast<int>(rows > visible ? rows - visible : 0));
}

std::size_t TextBox::topRow() const {
  const auto row = static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
  return control_.rows().hasRow(row) ? row : control_.rows().lastRow();
}

std::size_t TextBox::visibleRows() const {
  return static_cast<std::size_t>(std::max(1, (viewport()->height() - kMargin) / glyphs_->rowHeight()));
}

bool TextBox::caretInView() const {
  // Told by offsets, from the rows in view alone: far from them, the caret's own row may not be
  // laid out, and finding it would lay out rows nothing shows.
  const std::size_t top = topRow();
  const std::size_t bottom = rowAtY(viewport()->height());
  const std::size_t caret = cursorPosition();
  return caret >= control_.rows().rowStart(top) && caret <= control_.rows().rowEnd(bottom);
}

int TextBox::rowTop(std::size_t row) const {
  const auto delta = static_cast<qint64>(row) - static_cast<qint64>(topRow());
  return kMargin + static_cast<int>(delta * glyphs_->rowHeight());
}

std::size_t TextBox::rowAtY(int y) const {
  const int h = glyphs_->rowHeight();
  const int offset = y - kMargin;
  const qint64 row = static_cast<qint64>(topRow()) + (offset >= 0 ? offset / h : -((h - 1 - offset) / h));
  const auto clamped = static_cast<std::size_t>(std::max<qint64>(row, 0));
  return control_.rows().hasRow(clamped) ? clamped : control_.rows().lastRow();
}

std::pair<std::size_t, bool> TextBox::hitTest(const QPoint& viewportPos) const {
  return control_.offsetInRow(rowAtY(viewportPos.y()), static_cast<float>(viewportPos.x() - kMargin));
}

std::size_t TextBox::offsetAt(const QPoint& viewportPos) const { return hitTest(viewportPos).first; }

QRect TextBox::cursorRect() const {
  const std::size_t row = control_.caretRow();
  const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
  const int x = kMargin + static_cast<int>(std::floor(control_.xOf(row, cursorPosition())));
  return {x, rowTop(row), std::max(1, caretWidth), glyphs_->rowHeight()};
}

QRect TextBox::characterRect(std::size_t offset) const {
  const std::string_view t = text();
  offset = std::min(offset, t.size());
  const std::size_t row = control_.rows().rowOf(offset);
  const float x = control_.xOf(row, offset);
  const float w = offset < t.size() ? textbox::charWidth(control_.metrics(), t, offset, x) : 0;
  return QRectF(kMargin + x, rowTop(row), std::max(1.0f, w), glyphs_->rowHeight()).toAlignedRect();
}

std::pair<std::size_t, std::size_t> TextBox::rowAt(std::size_t offset) const {
  const std::size_t row = control_.rows().rowOf(std::min(offset, text().size()));
  return {control_.rows().rowStart(row), control_.rows().rowEnd(row)};
}

void TextBox::ensureVisible(std::size_t offset) {
  ensureRowVisible(control_.rows().rowOf(std::min(offset, text().size())));
}

void TextBox::ensureRowVisible(std::size_t row) {
  updateScrollBar();  // a row far in may have just been estimated, past the range set before
  const std::size_t top = topRow();
  const std::size_t visible = visibleRows();
  QScrollBar* bar = verticalScrollBar();
  if (row < top) {
    bar->setValue(static_cast<int>(row));
  } else if (row >= top + visible) {
    bar->setValue(static_cast<int>(row - visible + 1));
  }
}

// ---------------------------------------------------------------------------------------------
// Painting

void TextBox::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  const std::string_view t = text();
  const auto& rows = control_.rows();
  const auto& m = control_.metrics();
  const int h = glyphs_->rowHeight();
  const auto [selBegin, selEnd] = selection();
  const QPalette& pal = palette();
  const QColor textColor = pal.color(QPalette::Text);
  const QColor selectedColor = pal.color(QPalette::HighlightedText);
  const QBrush highlight = pal.brush(QPalette::Highlight);
  glyphs_->begin(p);

  const std::size_t first = rowAtY(e->rect().top());
  const std::size_t last = rowAtY(e->rect().bottom());
  for (std::size_t row = first; row <= last; ++row) {
    const auto top = static_cast<float>(rowTop(row));
    const std::size_t start = rows.rowStart(row);
    const std::size_t end = rows.rowEnd(row);
    if (selBegin < end && selEnd > start) {
      // The selected span, plus a space's width where the line break itself is selected.
      const float x0 = control_.xOf(row, std::max(selBegin, start));
      float x1 = control_.xOf(row, std::min(selEnd, end));
      if (selEnd >= end && control_.rowContentEnd(row) < end) x1 += m.advance[' '];
      p.fillRect(QRectF(kMargin + x0, top, x1 - x0, h), highlight);
    }
    float x = 0;
    bool selectedPen = false;
    p.setPen(textColor);
    for (std::size_t i = start; i < end; ++i) {
      const float w = textbox::charWidth(m, t, i, x);
      if (w > 0) {
        const bool selected = i >= selBegin && i < selEnd;
        if (selected != selectedPen) {
          p.setPen(selected ? selectedColor : textColor);
          selectedPen = selected;
        }
        if (t[i] != '\t') glyphs_->draw(p, static_cast<unsigned char>(t[i]), QPointF(kMargin + x, top));
      }
      x += w;
    }
  }

  // The rest of the layout, and room to type into, follow in idle time after what is visible
  // was painted.
  if (!rows.complete() || !control_.model().hasRoomToType()) layoutTimer_.start(0, this);

  if (hasFocus() && caretShown_ && caretInView()) {
    drawnCaret_ = cursorRect();
    p.fillRect(drawnCaret_, textColor);
  }
  if (dropPos_ != std::string::npos) {
    const std::size_t row = control_.rows().rowOf(dropPos_);
    p.fillRect(QRectF(kMargin + control_.xOf(row, dropPos_), rowTop(row), 1, h), textColor);
  }
}

void TextBox::updateCaret() {
  viewport()->update(drawnCaret_);
  drawnCaret_ = caretInView() ? cursorRect() : QRect();
  viewport()->update(drawnCaret_);
}

void TextBox::restartBlink() {
  caretShown_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash > 0) {
    blinkTimer_.start(flash / 2, this);
  } else {
    blinkTimer_.stop();
  }
  updateCaret();
}

void TextBox::scrollContentsBy(int, int) { viewport()->update(); }

void TextBox::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  frameOverlay_->setGeometry(rect());
  frameOverlay_->raise();
  rewrap();
  updateScrollBar();
}

void TextBox::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    rebuildGlyphs();
  } else if (e->type() == QEvent::StyleChange) {
    rewrap();
  }
}

// ---------------------------------------------------------------------------------------------
// Keyboard and input method

bool TextBox::event(QEvent* e) {
  if (e->type() == QEvent::Paint) return true;  // the frame is the overlay's to draw
  if (e->type() == QEvent::ShortcutOverride) {
    auto* ke = static_cast<QKeyEvent*>(e);
    // Typing takes keys from shortcuts only when no modifier beyond Shift is held, so Alt
    // and Ctrl combinations stay with the window.
    const bool plainTyping =
        typesText(ke) &&
        !(ke->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier));
    const bool own = plainTyping || isBackspace(ke) || bindingOf(ke) != nullptr;
    if (own) {
      ke->accept();
      return true;
    }
  } else if (e->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(e);
    const bool tab = ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab;
    if (tab && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      // Tab moves focus, as the window's tab order expects; it never types a TAB.
      focusNextPrevChild(ke->key() == Qt::Key_Tab && !(ke->modifiers() & Qt::ShiftModifier));
      return true;
    }
  }
  return QAbstractScrollArea::event(e);
}

void TextBox::keyPressEvent(QKeyEvent* e) {
  if (handleKey(e)) {
    e->accept();
  } else {
    QAbstractScrollArea::keyPressEvent(e);
  }
}

bool TextBox::handleKey(QKeyEvent* e) {
  // Backspace erases with Shift held too, which its standard key does not cover.
  if (isBackspace(e)) {
    run([](textbox::TextBoxControl& c) { return c.erase(Where::PreviousChar); });
    return true;
  }
  if (const KeyBinding* binding = bindingOf(e)) {
    if (const auto* transfer = std::get_if<Transfer>(&binding->action)) {
      switch (*transfer) {
        case Transfer::Copy: copy(); break;
        case Transfer::Cut: cut(); break;
        case Transfer::Paste: paste(); break;
      }
      return true;
    }
    const auto& command = std::get<Command>(binding->action);
    run([&](textbox::TextBoxControl& c) { return c.run(command, visibleRows()); });
    if (command.op == Op::Select) setPrimarySelection();
    return true;
  }
  if (typesText(e)) {
    const std::string bytes = fromEnteredText(e->text());
    run([&](textbox::TextBoxControl& c) { return c.type(bytes); });
    return true;
  }
  return false;
}

void TextBox::inputMethodEvent(QInputMethodEvent* e) {
  const std::string bytes = fromEnteredText(e->commitString());
  if (e->replacementLength() > 0) {
    const auto from = std::clamp<qint64>(static_cast<qint64>(cursorPosition()) + e->replacementStart(), 0,
                                         static_cast<qint64>(text().size()));
    replaceRange(static_cast<std::size_t>(from), static_cast<std::size_t>(e->replacementLength()), bytes);
  } else if (!bytes.empty()) {
    insert(bytes);
  }
  e->accept();
}

QVariant TextBox::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Surrounding text is the caret's row: enough for input methods, and cheap on huge texts.
  const std::size_t row = control_.caretRow();
  const std::size_t rowStart = control_.rows().rowStart(row);
  const std::size_t rowEnd = control_.rowContentEnd(row);
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return cursorRect().translated(viewport()->pos());
    case Qt::ImFont: return font();
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImCursorPosition: return static_cast<int>(cursorPosition() - rowStart);
    case Qt::ImAnchorPosition:
      return static_cast<int>(std::clamp(anchorPosition(), rowStart, rowEnd) - rowStart);
    case Qt::ImSurroundingText:
      return toQString(std::string_view(text()).substr(rowStart, rowEnd - rowStart));
    case Qt::ImCurrentSelection: return toQString(selectedText());
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void TextBox::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  restartBlink();
  update();  // the frame shows focus too
  viewport()->update();
}

void TextBox::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  blinkTimer_.stop();
  caretShown_ = false;
  update();
  viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Mouse, context menu, drag and drop

void TextBox::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  lastMousePos_ = pos;
  const std::string_view t = text();
  if (tripleClickTimer_.isActive() &&
      (pos - tripleClickPos_).manhattanLength() < QApplication::startDragDistance()) {
    tripleClickTimer_.stop();
    selectUnit_ = Unit::Line;
    selectOrigin_ = textbox::lineAt(t, offsetAt(pos));
    setSelection(selectOrigin_.first, selectOrigin_.second);
    mouseSelecting_ = true;
    return;
  }
  const auto [offset, atEnd] = hitTest(pos);
  selectUnit_ = Unit::Char;
  mouseSelecting_ = true;
  if (e->modifiers() & Qt::ShiftModifier) {
    moveCaret(offset, true, atEnd);
    return;
  }
  const auto [b, end] = selection();
  if (hasSelectedText() && offset >= b && offset < end) {
    mayStartDrag_ = true;  // a press inside the selection may start dragging it
    mouseSelecting_ = false;
    dragStartPos_ = pos;
    return;
  }
  moveCaret(offset, false, atEnd);
}

void TextBox::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  const QPoint pos = e->position().toPoint();
  lastMousePos_ = pos;
  if (mayStartDrag_) {
    if ((pos - dragStartPos_).manhattanLength() >= QApplication::startDragDistance()) {
      mayStartDrag_ = false;
      startDrag();
    }
    return;
  }
  if (!mouseSelecting_) return;
  extendMouseSelection(pos);
  if (pos.y() < 0 || pos.y() >= viewport()->height()) {
    if (!autoScrollTimer_.isActive()) autoScrollTimer_.start(kAutoScrollMs, this);
  } else {
    autoScrollTimer_.stop();
  }
}

void TextBox::extendMouseSelection(const QPoint& pos) {
  const auto [offset, atEnd] = hitTest(pos);
  if (selectUnit_ == Unit::Char) {
    moveCaret(offset, true, atEnd);
    return;
  }
  const std::string_view t = text();
  const auto unit = selectUnit_ == Unit::Word ? textbox::wordAt(t, offset) : textbox::lineAt(t, offset);
  if (offset < selectOrigin_.first) {
    setSelection(selectOrigin_.second, unit.first);
  } else {
    setSelection(selectOrigin_.first, std::max(unit.second, selectOrigin_.second));
  }
  setPrimarySelection();
}

void TextBox::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (e->button() == Qt::MiddleButton) {
    pastePrimarySelection(pos);
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  if (mayStartDrag_) {  // a click inside the selection, not a drag
    mayStartDrag_ = false;
    const auto [offset, atEnd] = hitTest(pos);
    moveCaret(offset, false, atEnd);
  }
  mouseSelecting_ = false;
  autoScrollTimer_.stop();
  setPrimarySelection();
}

void TextBox::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  const QPoint pos = e->position().toPoint();
  selectUnit_ = Unit::Word;
  selectOrigin_ = textbox::wordAt(text(), offsetAt(pos));
  setSelection(selectOrigin_.first, selectOrigin_.second);
  setPrimarySelection();
  mouseSelecting_ = true;
  mayStartDrag_ = false;
  tripleClickPos_ = pos;
  tripleClickTimer_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
}

QMenu* TextBox::createStandardContextMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  const bool shortcuts = !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) &&
                         QGuiApplication::styleHints()->showShortcutsInContextMenus();
  // The same words as Qt's own edit boxes, so Qt's translations apply.
  const auto add = [&](const char* label, QKeySequence::StandardKey key, const char* name, bool enabled,
                       auto&& slot) {
    QString textWithKey = QCoreApplication::translate("QLineEdit", label);
    const QString keyText = QKeySequence(key).toString(QKeySequence::NativeText);
    if (shortcuts && !keyText.isEmpty()) textWithKey += QLatin1Char('\t') + keyText;
    QAction* action = menu->addAction(textWithKey);
    action->setObjectName(QLatin1String(name));
    action->setIcon(QIcon::fromTheme(QLatin1String(name)));
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, slot);
  };
  const bool sel = hasSelectedText();
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  add("&Undo", QKeySequence::Undo, "edit-undo", isUndoAvailable(), [this] { undo(); });
  add("&Redo", QKeySequence::Redo, "edit-redo", isRedoAvailable(), [this] { redo(); });
  menu->addSeparator();
  add("Cu&t", QKeySequence::Cut, "edit-cut", sel, [this] { cut(); });
  add("&Copy", QKeySequence::Copy, "edit-copy", sel, [this] { copy(); });
  add("&Paste", QKeySequence::Paste, "edit-paste", clip != nullptr && clip->hasText(), [this] { paste(); });
  add("Delete", QKeySequence::UnknownKey, "edit-delete", sel, [this] { deleteSelection(); });
  menu->addSeparator();
  add("Select All", QKeySequence::SelectAll, "select-all",
      !text().empty() && selection() != std::pair<std::size_t, std::size_t>{0, text().size()},
      [this] { selectAll(); });
  return menu;
}

void TextBox::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createStandardContextMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

void TextBox::timerEvent(QTimerEvent* e) {
  if (e->timerId() == blinkTimer_.timerId()) {
    caretShown_ = !caretShown_;
    updateCaret();
  } else if (e->timerId() == tripleClickTimer_.timerId()) {
    tripleClickTimer_.stop();
  } else if (e->timerId() == layoutTimer_.timerId()) {
    // Lays out more rows in idle time, so the scroll bar becomes exact; a huge text just set
    // first gets its room to type into. Not while the thumb is held: row numbers that were
    // estimated may change, and the view keeps its place by offset (restarted on release).
    QScrollBar* bar = verticalScrollBar();
    if (bar->isSliderDown()) {
      layoutTimer_.stop();
      return;
    }
    try {
      // What the view keeps in place: the caret's row where the caret is in view (rows there
      // may wrap differently once exact), else the top row.
      const std::size_t top = topRow();
      const bool inView = caretInView();
      const std::size_t caretRow = inView ? control_.caretRow() : 0;
      const bool byCaret = inView && caretRow >= top;
      const std::size_t anchor = byCaret ? cursorPosition() : control_.rows().rowStart(top);
      const std::size_t above = byCaret ? caretRow - top : 0;
      control_.makeRoomToType();
      if (control_.rows().layOutMore(kLayoutStep)) layoutTimer_.stop();
      const std::size_t anchorRow = byCaret ? control_.caretRow() : control_.rows().rowOf(anchor);
      const auto now = static_cast<int>(anchorRow >= above ? anchorRow - above : 0);
      updateScrollBar();
      if (now != bar->value()) bar->setValue(now);
    } catch (const std::bad_alloc&) {
      layoutTimer_.stop();  // the rows known stay; the rest is laid out when looked at
      return;
    }
  } else if (e->timerId() == autoScrollTimer_.timerId()) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + (lastMousePos_.y() < 0 ? -1 : 1));
    extendMouseSelection(lastMousePos_);
  } else {
    QAbstractScrollArea::timerEvent(e);
  }
}

}  // namespace ui
