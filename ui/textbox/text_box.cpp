#include "ui/textbox/text_box.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "ui/textbox/glyph_table.h"
#include "ui/textbox/qt_text.h"
#include "ui/textbox/text_box_accessible.h"
#include "ui/textbox/text_nav.h"

namespace ui {
namespace {

using textbox::EditKind;

constexpr int kMargin = 4;
constexpr int kAutoScrollMs = 50;
constexpr std::size_t kAnnouncedSize = 1 << 20;
constexpr std::size_t kLayoutStep = 1 << 20;  // bytes laid out per idle step, a few milliseconds
#ifdef Q_OS_WIN
constexpr std::string_view kLineBreak = "\r\n";
#else
constexpr std::string_view kLineBreak = "\n";
#endif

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

// The standard keys this box handles itself, so window shortcuts must not take them.
constexpr QKeySequence::StandardKey kOwnKeys[] = {
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::Cut,
    QKeySequence::Copy,
    QKeySequence::Paste,
    QKeySequence::Delete,
    QKeySequence::SelectAll,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::DeleteEndOfLine,
    QKeySequence::InsertParagraphSeparator,
    QKeySequence::InsertLineSeparator,
    QKeySequence::MoveToNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::MoveToNextLine,
    QKeySequence::MoveToPreviousLine,
    QKeySequence::MoveToNextPage,
    QKeySequence::MoveToPreviousPage,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::MoveToStartOfBlock,
    QKeySequence::MoveToEndOfBlock,
    QKeySequence::MoveToStartOfDocument,
    QKeySequence::MoveToEndOfDocument,
    QKeySequence::SelectNextChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
    QKeySequence::SelectNextLine,
    QKeySequence::SelectPreviousLine,
    QKeySequence::SelectNextPage,
    QKeySequence::SelectPreviousPage,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectEndOfLine,
    QKeySequence::SelectStartOfBlock,
    QKeySequence::SelectEndOfBlock,
    QKeySequence::SelectStartOfDocument,
    QKeySequence::SelectEndOfDocument,
};

// The primary selection, converted only when another program asks for it, so that selecting
// in a huge text costs nothing until then; empty once the box or its text changed.
class PrimarySelection : public QMimeData {
 public:
  PrimarySelection(const TextBox* box, std::pair<std::size_t, std::size_t> range)
      : box_(box), range_(range), generation_(box->generation()) {}
  QStringList formats() const override { return {kPlain}; }
  bool hasFormat(const QString& format) const override { return format == kPlain; }

 protected:
  QVariant retrieveData(const QString& format, QMetaType) const override {
    if (format != kPlain || box_.isNull() || box_->generation() != generation_) return {};
    return toQString(std::string_view(box_->text()).substr(range_.first, range_.second - range_.first));
  }

 private:
  inline static const QString kPlain = QStringLiteral("text/plain");
  QPointer<const TextBox> box_;
  std::pair<std::size_t, std::size_t> range_;
  std::uint64_t generation_;
};

bool isBackspace(const QKeyEvent* e) {
  return e->key() == Qt::Key_Backspace && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QAbstractScrollArea(parent) {
  installTextBoxAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setCursor(Qt::IBeamCursor);
  verticalScrollBar()->setSingleStep(1);
  // The range follows the layout as it completes, but not while the thumb is being dragged.
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, &TextBox::updateScrollBar);
  rebuildGlyphs();
}

TextBox::~TextBox() = default;

// ---------------------------------------------------------------------------------------------
// Text and selection

void TextBox::setText(std::string bytes) {
  // Screen readers hear the old and new text of a replacement, unless they are huge.
  const bool announce = QAccessible::isActive();
  const bool announceTexts = announce && text().size() <= kAnnouncedSize && bytes.size() <= kAnnouncedSize;
  const QString oldText = announceTexts ? plainText() : QString();
  QScrollBar* bar = verticalScrollBar();
  const int oldMaximum = bar->maximum();
  // A text that cannot fit gets the scroll bar before it is wrapped, so it is wrapped once.
  if (oldMaximum == 0 && bytes.size() > fitsWithoutScrollBar()) {
    const QScopedValueRollback defer(deferWrap_, true);
    bar->setRange(0, 1);
  }
  try {
    model_.setText(std::move(bytes), glyphs_->metrics(wrapWidth()));
  } catch (...) {
    if (bar->maximum() != oldMaximum) {
      const QScopedValueRollback defer(deferWrap_, true);
      bar->setRange(0, oldMaximum);
    }
    throw;
  }
  ++generation_;
  const bool hadSelection = hasSelectedText();
  caret_ = anchor_ = 0;
  caretAtRowEnd_ = false;
  goalX_ = -1;
  updateScrollBar();
  bar->setValue(0);
  viewport()->update();
  if (announce) {
    QAccessibleTextUpdateEvent ev(this, 0, oldText, announceTexts ? plainText() : QString());
    QAccessible::updateAccessibility(&ev);
  }
  emit textChanged();
  emit cursorPositionChanged();
  if (hadSelection) emit selectionChanged();
}

QString TextBox::plainText() const { return toQString(text()); }

void TextBox::setPlainText(const QString& text) { setText(fromQString(text)); }

std::pair<std::size_t, std::size_t> TextBox::selection() const { return std::minmax(anchor_, caret_); }

std::string TextBox::selectedText() const {
  const auto [b, e] = selection();
  return text().substr(b, e - b);
}

void TextBox::select(std::size_t anchor, std::size_t caret, bool atRowEnd) {
  const std::string& t = text();
  anchor = textbox::snapBack(t, std::min(anchor, t.size()));
  caret = textbox::snapBack(t, std::min(caret, t.size()));
  const auto oldSelection = selection();
  const bool hadSelection = hasSelectedText();
  const std::size_t oldCaret = caret_;
  anchor_ = anchor;
  caret_ = caret;
  caretAtRowEnd_ = atRowEnd;
  model_.closeUndoStep();
  ensureCaretVisible();
  restartBlink();
  if (oldSelection != selection() && (hadSelection || hasSelectedText())) {
    viewport()->update();
    if (QAccessible::isActive()) {
      QAccessibleTextSelectionEvent ev(this, static_cast<int>(selection().first),
                                       static_cast<int>(selection().second));
      ev.setCursorPosition(static_cast<int>(caret_));
      QAccessible::updateAccessibility(&ev);
    }
    emit selectionChanged();
  }
  if (oldCaret != caret_) {
    if (QAccessible::isActive()) {
      QAccessibleTextCursorEvent ev(this, static_cast<int>(caret_));
      QAccessible::updateAccessibility(&ev);
    }
    emit cursorPositionChanged();
  }
}

void TextBox::setCursorPosition(std::size_t pos, bool keepAnchor) { moveCaret(pos, keepAnchor); }

void TextBox::setSelection(std::size_t anchor, std::size_t caret) { select(anchor, caret, false); }

void TextBox::moveCaret(std::size_t pos, bool keepAnchor, bool atRowEnd) {
  select(keepAnchor ? anchor_ : pos, pos, atRowEnd);
  if (keepAnchor) setPrimarySelection();
}

void TextBox::selectAll() { setSelection(0, text().size()); }

// ---------------------------------------------------------------------------------------------
// Editing

bool TextBox::edit(std::size_t pos, std::size_t n, std::string_view bytes, EditKind kind) {
  try {
    const QString removed =
        QAccessible::isActive() && n > 0 ? toQString(std::string_view(text()).substr(pos, n)) : QString();
    const textbox::Change c = model_.replace(pos, n, bytes, kind);
    caret_ = anchor_ = textbox::snapBack(text(), c.pos + c.inserted);
    changed(c, removed);
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // too large to hold: the box stays as it was
  }
}

void TextBox::changed(const textbox::Change& c, const QString& removedText) {
  ++generation_;
  caretAtRowEnd_ = false;
  goalX_ = -1;
  updateScrollBar();
  viewport()->update();
  ensureCaretVisible();
  restartBlink();
  if (QAccessible::isActive()) {
    const int pos = static_cast<int>(c.pos);
    const QString inserted = toQString(std::string_view(text()).substr(c.pos, c.inserted));
    if (c.removed > 0 && c.inserted > 0) {
      QAccessibleTextUpdateEvent ev(this, pos, removedText, inserted);
      QAccessible::updateAccessibility(&ev);
    } else if (c.removed > 0) {
      QAccessibleTextRemoveEvent ev(this, pos, removedText);
      QAccessible::updateAccessibility(&ev);
    } else if (c.inserted > 0) {
      QAccessibleTextInsertEvent ev(this, pos, inserted);
      QAccessible::updateAccessibility(&ev);
    }
    QAccessibleTextCursorEvent cursor(this, static_cast<int>(caret_));
    QAccessible::updateAccessibility(&cursor);
  }
  emit textChanged();
  emit cursorPositionChanged();
}

bool TextBox::replaceRange(std::size_t pos, std::size_t n, std::string_view bytes) {
  const std::size_t size = text().size();
  pos = std::min(pos, size);
  return edit(pos, std::min(n, size - pos), bytes, EditKind::Other);
}

void TextBox::insert(std::string_view bytes) {
  const auto [b, e] = selection();
  edit(b, e - b, bytes, EditKind::Other);
}

void TextBox::eraseOrDelete(std::size_t from, std::size_t to) {
  if (hasSelectedText()) {
    deleteSelection();
  } else if (from < to) {
    edit(from, to - from, {}, EditKind::Erasing);
  }
}

void TextBox::deleteSelection() {
  if (hasSelectedText()) insert({});
}

void TextBox::clear() { setText({}); }

void TextBox::undo() { stepHistory(&textbox::TextModel::undo, &textbox::TextModel::nextUndo); }

void TextBox::redo() { stepHistory(&textbox::TextModel::redo, &textbox::TextModel::nextRedo); }

void TextBox::stepHistory(HistoryStep step, HistoryPeek peek) {
  try {
    const auto next = (model_.*peek)();
    if (!next) return;
    const QString removed = QAccessible::isActive()
                                ? toQString(std::string_view(text()).substr(next->pos, next->removed))
                                : QString();
    if (const auto c = (model_.*step)()) {
      caret_ = anchor_ = textbox::snapBack(text(), c->pos + c->inserted);
      changed(*c, removed);
    }
  } catch (const std::bad_alloc&) {
  }
}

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
  if (mime == nullptr || !mime->hasText()) return;
  try {
    insert(fromQString(mime->text()));
  } catch (const std::bad_alloc&) {
  }
}

void TextBox::setPrimarySelection() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->supportsSelection() || !hasSelectedText()) return;
  clipboard->setMimeData(new PrimarySelection(this, selection()), QClipboard::Selection);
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
  const textbox::WrapMetrics& old = model_.metrics();
  if (m.width == old.width && m.tabStop == old.tabStop && m.advance == old.advance) return;
  const std::size_t topOffset = model_.rows().rowStart(topRow());
  try {
    model_.setMetrics(m);
  } catch (const std::bad_alloc&) {
    return;  // keep the old rows; they are still a valid, if too wide, layout
  }
  updateScrollBar();
  verticalScrollBar()->setValue(static_cast<int>(model_.rows().rowOf(topOffset)));
  viewport()->update();
}

std::size_t TextBox::fitsWithoutScrollBar() const {
  // Every row holds at most two characters (one of them a TAB) per narrowest advance, plus a
  // CR LF, so a longer text surely needs more rows than are visible.
  const textbox::WrapMetrics& m = model_.metrics();
  float narrowest = m.tabStop;
  for (const float a : m.advance) {
    if (a > 0) narrowest = std::min(narrowest, a);
  }
  const auto perRow = static_cast<std::size_t>(wrapWidth() / std::max(narrowest, 1.0f));
  return visibleRows() * (2 * (perRow + 1) + 2);
}

void TextBox::updateScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  if (!model_.rows().complete() && !layoutTimer_.isActive()) layoutTimer_.start(0, this);
  if (bar->isSliderDown()) return;
  // Until the rows are all laid out, their number is estimated from those that are.
  const std::size_t rows = model_.rows().estimatedRowCount();
  const std::size_t visible = visibleRows();
  bar->setPageStep(static_cast<int>(visible));
  bar->setRange(0, static_cast<int>(rows > visible ? rows - visible : 0));
}

std::size_t TextBox::topRow() const {
  const auto row = static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
  return model_.rows().hasRow(row) ? row : model_.rows().rowCount() - 1;
}

std::size_t TextBox::visibleRows() const {
  return static_cast<std::size_t>(std::max(1, (viewport()->height() - kMargin) / glyphs_->rowHeight()));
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
  return model_.rows().hasRow(clamped) ? clamped : model_.rows().rowCount() - 1;
}

bool TextBox::endsSoftly(std::size_t row) const {
  const auto& rows = model_.rows();
  return rows.hasRow(row + 1) && text()[rows.rowStart(row + 1) - 1] != '\n';
}

std::size_t TextBox::rowContentEnd(std::size_t row) const {
  const auto& rows = model_.rows();
  const std::string& t = text();
  const std::size_t start = rows.rowStart(row);
  std::size_t end = rows.rowEnd(row);
  if (end > start && t[end - 1] == '\n') {
    --end;
    if (end > start && t[end - 1] == '\r') --end;
  }
  return end;
}

std::size_t TextBox::caretRow() const {
  const auto& rows = model_.rows();
  const std::size_t row = rows.rowOf(caret_);
  if (caretAtRowEnd_ && row > 0 && rows.rowStart(row) == caret_ && endsSoftly(row - 1)) {
    return row - 1;
  }
  return row;
}

float TextBox::xOf(std::size_t row, std::size_t offset) const {
  const std::string& t = text();
  const auto& m = model_.metrics();
  float x = 0;
  for (std::size_t i = model_.rows().rowStart(row); i < offset && i < t.size(); ++i) {
    x += textbox::charWidth(m, t, i, x);
  }
  return x;
}

std::pair<std::size_t, bool> TextBox::offsetInRow(std::size_t row, float x) const {
  const std::string& t = text();
  const auto& m = model_.metrics();
  const std::size_t end = rowContentEnd(row);
  float cx = 0;
  for (std::size_t i = model_.rows().rowStart(row); i < end; ++i) {
    const float w = textbox::charWidth(m, t, i, cx);
    if (x < cx + w / 2) return {i, false};
    cx += w;
  }
  return {end, endsSoftly(row)};
}

std::pair<std::size_t, bool> TextBox::hitTest(const QPoint& viewportPos) const {
  return offsetInRow(rowAtY(viewportPos.y()), static_cast<float>(viewportPos.x() - kMargin));
}

std::size_t TextBox::offsetAt(const QPoint& viewportPos) const { return hitTest(viewportPos).first; }

QRect TextBox::cursorRect() const {
  const std::size_t row = caretRow();
  const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
  const int x = kMargin + static_cast<int>(std::floor(xOf(row, caret_)));
  return {x, rowTop(row), std::max(1, caretWidth), glyphs_->rowHeight()};
}

QRect TextBox::characterRect(std::size_t offset) const {
  const std::string& t = text();
  offset = std::min(offset, t.size());
  const std::size_t row = model_.rows().rowOf(offset);
  const float x = xOf(row, offset);
  const float w = offset < t.size() ? textbox::charWidth(model_.metrics(), t, offset, x) : 0;
  return QRectF(kMargin + x, rowTop(row), std::max(1.0f, w), glyphs_->rowHeight()).toAlignedRect();
}

std::pair<std::size_t, std::size_t> TextBox::rowAt(std::size_t offset) const {
  const std::size_t row = model_.rows().rowOf(std::min(offset, text().size()));
  return {model_.rows().rowStart(row), model_.rows().rowEnd(row)};
}

void TextBox::ensureVisible(std::size_t offset) {
  ensureRowVisible(model_.rows().rowOf(std::min(offset, text().size())));
}

void TextBox::ensureRowVisible(std::size_t row) {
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
  const std::string& t = text();
  const auto& rows = model_.rows();
  const auto& m = model_.metrics();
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
    const float top = static_cast<float>(rowTop(row));
    const std::size_t start = rows.rowStart(row);
    const std::size_t end = rows.rowEnd(row);
    if (selBegin < end && selEnd > start) {
      // The selected span, plus a space's width where the line break itself is selected.
      const float x0 = xOf(row, std::max(selBegin, start));
      float x1 = xOf(row, std::min(selEnd, end));
      if (selEnd >= end && rowContentEnd(row) < end) x1 += m.advance[' '];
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

  if (hasFocus() && caretShown_) {
    drawnCaret_ = cursorRect();
    p.fillRect(drawnCaret_, textColor);
  }
  if (dropPos_ != std::string::npos) {
    const std::size_t row = model_.rows().rowOf(dropPos_);
    p.fillRect(QRectF(kMargin + xOf(row, dropPos_), rowTop(row), 1, h), textColor);
  }
}

void TextBox::updateCaret() {
  viewport()->update(drawnCaret_);
  drawnCaret_ = cursorRect();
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
  if (e->type() == QEvent::ShortcutOverride) {
    auto* ke = static_cast<QKeyEvent*>(e);
    // Typing takes keys from shortcuts only when no modifier beyond Shift is held, so Alt
    // and Ctrl combinations stay with the window.
    const bool plainTyping =
        typesText(ke) &&
        !(ke->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier));
    const bool own = plainTyping || isBackspace(ke) ||
                     std::any_of(std::begin(kOwnKeys), std::end(kOwnKeys),
                                 [ke](QKeySequence::StandardKey k) { return ke->matches(k); });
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
  using K = QKeySequence;
  const std::string& t = text();
  const auto [selBegin, selEnd] = selection();
  const bool sel = hasSelectedText();
  const float goal = goalX_;
  goalX_ = -1;

  if (e->matches(K::SelectAll)) return selectAll(), true;
  if (e->matches(K::Copy)) return copy(), true;
  if (e->matches(K::Cut)) return cut(), true;
  if (e->matches(K::Paste)) return paste(), true;
  if (e->matches(K::Undo)) return undo(), true;
  if (e->matches(K::Redo)) return redo(), true;
  if (e->matches(K::Delete)) return eraseOrDelete(caret_, textbox::nextChar(t, caret_)), true;
  if (isBackspace(e)) return eraseOrDelete(textbox::prevChar(t, caret_), caret_), true;
  if (e->matches(K::DeleteStartOfWord)) return eraseOrDelete(textbox::prevWord(t, caret_), caret_), true;
  if (e->matches(K::DeleteEndOfWord)) return eraseOrDelete(caret_, textbox::nextWord(t, caret_)), true;
  if (e->matches(K::DeleteEndOfLine)) return eraseOrDelete(caret_, rowContentEnd(caretRow())), true;
  if (e->matches(K::InsertParagraphSeparator) || e->matches(K::InsertLineSeparator)) {
    insert(kLineBreak);
    return true;
  }

  // Moves; an arrow without Shift first collapses a selection to its side.
  if (e->matches(K::MoveToNextChar))
    return moveCaret(sel ? selEnd : textbox::nextChar(t, caret_), false), true;
  if (e->matches(K::MoveToPreviousChar))
    return moveCaret(sel ? selBegin : textbox::prevChar(t, caret_), false), true;
  if (e->matches(K::SelectNextChar)) return moveCaret(textbox::nextChar(t, caret_), true), true;
  if (e->matches(K::SelectPreviousChar)) return moveCaret(textbox::prevChar(t, caret_), true), true;
  for (const bool keep : {false, true}) {
    if (e->matches(keep ? K::SelectNextWord : K::MoveToNextWord))
      return moveCaret(textbox::nextWord(t, caret_), keep), true;
    if (e->matches(keep ? K::SelectPreviousWord : K::MoveToPreviousWord))
      return moveCaret(textbox::prevWord(t, caret_), keep), true;
    if (e->matches(keep ? K::SelectStartOfLine : K::MoveToStartOfLine)) {
      return moveCaret(model_.rows().rowStart(caretRow()), keep), true;
    }
    if (e->matches(keep ? K::SelectEndOfLine : K::MoveToEndOfLine)) {
      const std::size_t row = caretRow();
      return moveCaret(rowContentEnd(row), keep, endsSoftly(row)), true;
    }
    if (e->matches(keep ? K::SelectStartOfBlock : K::MoveToStartOfBlock)) {
      return moveCaret(textbox::lineAt(t, caret_).first, keep), true;
    }
    if (e->matches(keep ? K::SelectEndOfBlock : K::MoveToEndOfBlock)) {
      const std::size_t lineEnd = textbox::lineAt(t, caret_).second;
      return moveCaret(lineEnd > 0 && t[lineEnd - 1] == '\n' ? lineEnd - 1 : lineEnd, keep), true;
    }
    if (e->matches(keep ? K::SelectStartOfDocument : K::MoveToStartOfDocument))
      return moveCaret(0, keep), true;
    if (e->matches(keep ? K::SelectEndOfDocument : K::MoveToEndOfDocument))
      return moveCaret(t.size(), keep), true;
    const auto page = static_cast<std::ptrdiff_t>(visibleRows());
    for (const auto& [move, select, rows] :
         {std::tuple{K::MoveToNextLine, K::SelectNextLine, std::ptrdiff_t{1}},
          std::tuple{K::MoveToPreviousLine, K::SelectPreviousLine, std::ptrdiff_t{-1}},
          std::tuple{K::MoveToNextPage, K::SelectNextPage, page},
          std::tuple{K::MoveToPreviousPage, K::SelectPreviousPage, -page}}) {
      if (e->matches(keep ? select : move)) {
        goalX_ = goal;
        moveVertically(rows, keep);
        return true;
      }
    }
  }

  if (typesText(e)) {
    const std::string bytes = fromQString(e->text());
    if (sel) {
      insert(bytes);
    } else {
      edit(caret_, 0, bytes, EditKind::Typing);
    }
    return true;
  }
  return false;
}

void TextBox::moveVertically(std::ptrdiff_t rows, bool keepAnchor) {
  const std::size_t row = caretRow();
  if (goalX_ < 0) goalX_ = xOf(row, caret_);
  const float goal = goalX_;
  const auto target = static_cast<std::ptrdiff_t>(row) + rows;
  if (rows > 1 || rows < -1) {  // a page: the view moves along with the caret
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + static_cast<int>(rows));
  }
  if (target < 0) {
    moveCaret(0, keepAnchor);
  } else if (!model_.rows().hasRow(static_cast<std::size_t>(target))) {
    moveCaret(text().size(), keepAnchor);
  } else {
    const auto [offset, atEnd] = offsetInRow(static_cast<std::size_t>(target), goal);
    moveCaret(offset, keepAnchor, atEnd);
  }
  goalX_ = goal;
}

void TextBox::inputMethodEvent(QInputMethodEvent* e) {
  const std::string bytes = fromQString(e->commitString());
  if (e->replacementLength() > 0) {
    const auto from = std::clamp<qint64>(static_cast<qint64>(caret_) + e->replacementStart(), 0,
                                         static_cast<qint64>(text().size()));
    replaceRange(static_cast<std::size_t>(from), static_cast<std::size_t>(e->replacementLength()), bytes);
  } else if (!bytes.empty()) {
    insert(bytes);
  }
  e->accept();
}

QVariant TextBox::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Surrounding text is the caret's row: enough for input methods, and cheap on huge texts.
  const std::size_t row = caretRow();
  const std::size_t rowStart = model_.rows().rowStart(row);
  const std::size_t rowEnd = rowContentEnd(row);
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return cursorRect().translated(viewport()->pos());
    case Qt::ImFont: return font();
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImCursorPosition: return static_cast<int>(caret_ - rowStart);
    case Qt::ImAnchorPosition: return static_cast<int>(std::clamp(anchor_, rowStart, rowEnd) - rowStart);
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
  const std::string& t = text();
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
  const std::string& t = text();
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
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection()) {
      const auto [offset, atEnd] = hitTest(pos);
      moveCaret(offset, false, atEnd);
      insertFromMime(clipboard->mimeData(QClipboard::Selection));
    }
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
  add("&Undo", QKeySequence::Undo, "edit-undo", model_.canUndo(), [this] { undo(); });
  add("&Redo", QKeySequence::Redo, "edit-redo", model_.canRedo(), [this] { redo(); });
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

void TextBox::startDrag() {
  const auto [b, e] = selection();
  auto* mime = new QMimeData;
  mime->setText(toQString(std::string_view(text()).substr(b, e - b)));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  droppedOnSelf_ = false;
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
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
  dropPos_ = offsetAt(e->position().toPoint());
  viewport()->update();
}

void TextBox::dragLeaveEvent(QDragLeaveEvent*) {
  dropPos_ = std::string::npos;
  viewport()->update();
}

void TextBox::dropEvent(QDropEvent* e) {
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
    if (at >= b && at <= end) {  // dropped onto itself: nothing moves
      e->setDropAction(Qt::IgnoreAction);
      e->accept();
      return;
    }
    droppedOnSelf_ = true;
    edit(b, end - b, {}, EditKind::Other);
    if (at > end) at -= end - b;
  }
  select(at, at, false);
  if (edit(at, 0, bytes, EditKind::Other)) setSelection(at, at + bytes.size());
  e->acceptProposedAction();
}

void TextBox::timerEvent(QTimerEvent* e) {
  if (e->timerId() == blinkTimer_.timerId()) {
    caretShown_ = !caretShown_;
    updateCaret();
  } else if (e->timerId() == tripleClickTimer_.timerId()) {
    tripleClickTimer_.stop();
  } else if (e->timerId() == layoutTimer_.timerId()) {
    // Lays out more rows in idle time, so the scroll bar becomes exact.
    try {
      if (model_.rows().layOutMore(kLayoutStep)) layoutTimer_.stop();
    } catch (const std::bad_alloc&) {
      layoutTimer_.stop();  // the rows known stay; the rest is laid out when looked at
      return;
    }
    updateScrollBar();
  } else if (e->timerId() == autoScrollTimer_.timerId()) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + (lastMousePos_.y() < 0 ? -1 : 1));
    extendMouseSelection(lastMousePos_);
  } else {
    QAbstractScrollArea::timerEvent(e);
  }
}

}  // namespace ui
