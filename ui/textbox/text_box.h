// A multi-line text box that keeps its text as exact code-page bytes.
//
// Every byte 0-255 survives: NUL, lone CR, CR LF and 0xA0 read back as they were set. Text
// entering from keys, the input method, the clipboard or a drop is converted into the code
// page at once (a character outside it becomes '?'), so the box shows exactly what it holds.
// Rows wrap at the box's width and only the visible ones are drawn, so huge single-line texts
// stay responsive. Offsets (caret, selection) are byte offsets, which are character offsets.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "ui/textbox/text_box_control.h"

class QMenu;
class QMimeData;

namespace ui {

class GlyphTable;

class TextBox : public QAbstractScrollArea {
  Q_OBJECT
  // The text as Unicode, for tools that know the standard text widgets.
  Q_PROPERTY(QString plainText READ plainText WRITE setPlainText NOTIFY textChanged USER true)

 public:
  explicit TextBox(QWidget* parent = nullptr);
  ~TextBox() override;

  // The exact bytes held.
  std::string_view text() const { return control_.text(); }
  // Replaces the whole text and clears the undo history; the caret goes to the start. Throws
  // std::bad_alloc, leaving the box as it was, when memory runs out.
  void setText(std::string bytes);

  // Replacing the whole text as one undo step, in two parts so that several boxes can change
  // together: prepareReplacement() takes all the memory that grows with the text and may throw
  // std::bad_alloc, leaving the box as it was; commitReplacement() then cannot run out of
  // memory for the text's sake. The caret goes to the start. Commit before the box changes in
  // any other way.
  using Replacement = textbox::TextBoxControl::Replacement;
  Replacement prepareReplacement(std::string bytes);
  void commitReplacement(Replacement&& r);

  QString plainText() const;
  void setPlainText(const QString& text);

  std::size_t cursorPosition() const { return control_.caret(); }
  std::size_t anchorPosition() const { return control_.anchor(); }
  // Moves the caret (snapped off the middle of a CR LF), keeping the anchor to select.
  void setCursorPosition(std::size_t pos, bool keepAnchor = false);
  void setSelection(std::size_t anchor, std::size_t caret);
  bool hasSelectedText() const { return control_.hasSelection(); }
  // The selection as [begin, end).
  std::pair<std::size_t, std::size_t> selection() const { return control_.selection(); }
  std::string selectedText() const;

  // Edits as the user makes them: undoable, and ignored when memory runs out.
  void insert(std::string_view bytes);  // replaces the selection
  bool replaceRange(std::size_t pos, std::size_t n, std::string_view bytes);

  // Counts changes of the text, so that what was taken from it can tell it is out of date.
  std::uint64_t generation() const { return control_.generation(); }

  // Whether layout or room to type is still being made in idle time after a huge text arrived.
  bool idleWorkPending() const { return layoutTimer_.isActive(); }

  bool isUndoAvailable() const { return control_.model().canUndo(); }
  bool isRedoAvailable() const { return control_.model().canRedo(); }

  // Undo, Redo, Cut, Copy, Paste, Delete and Select All, enabled as they apply.
  QMenu* createStandardContextMenu(QWidget* parent = nullptr);

  // Geometry in viewport coordinates: the caret, the box around the character at `offset`,
  // and the offset nearest to a point.
  QRect cursorRect() const;
  QRect characterRect(std::size_t offset) const;
  std::size_t offsetAt(const QPoint& viewportPos) const;
  // The visual row holding `offset`, with its line break, as [begin, end).
  std::pair<std::size_t, std::size_t> rowAt(std::size_t offset) const;
  // Scrolls just enough to show the row holding `offset`.
  void ensureVisible(std::size_t offset);

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 public slots:
  void undo();
  void redo();
  void cut();
  void copy() const;
  void paste();
  void deleteSelection();
  void selectAll();
  void clear();

 signals:
  void textChanged();
  // A paste could not be held for lack of memory; the text stayed as it was.
  void pasteFailed();
  void cursorPositionChanged();
  void selectionChanged();

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  enum class Unit { Char, Word, Line };

  // Runs a command of the control and follows what it changed; false when memory ran out,
  // which leaves the box as it was.
  template <class Fn>
  bool run(Fn&& command);
  // Whether a screen reader listens, so that changes must keep the text they removed.
  static bool announcing();
  // Repaints, scrolls, emits the signals and tells screen readers what the control changed.
  void apply(const textbox::ChangeSet& changes);
  textbox::WrapMetrics readyForText(std::size_t size);
  bool handleKey(QKeyEvent* e);
  void moveCaret(std::size_t pos, bool keepAnchor, bool atRowEnd = false);

  // Clipboard, primary selection, drag and drop (text_box_transfer.cpp).
  void insertFromMime(const QMimeData* mime);
  void pastePrimarySelection(const QPoint& viewportPos);
  void startDrag();
  void setPrimarySelection() const;

  void extendMouseSelection(const QPoint& pos);

  // Layout.
  void rebuildGlyphs();
  void rewrap();
  float wrapWidth() const;
  void updateScrollBar();
  std::size_t topRow() const;
  bool caretInView() const;
  std::size_t visibleRows() const;
  int rowTop(std::size_t row) const;
  std::pair<std::size_t, bool> hitTest(const QPoint& viewportPos) const;
  std::size_t fitsWithoutScrollBar() const;
  std::size_t rowAtY(int y) const;
  void ensureRowVisible(std::size_t row);
  void ensureCaretVisible() { ensureRowVisible(control_.caretRow()); }
  void restartBlink();
  void updateCaret();

  textbox::TextBoxControl control_;
  std::unique_ptr<GlyphTable> glyphs_;
  bool caretShown_ = true;
  bool deferWrap_ = false;
  QRect drawnCaret_;
  QWidget* frameOverlay_ = nullptr;  // draws the frame above the viewport

  QBasicTimer blinkTimer_;
  QBasicTimer tripleClickTimer_;
  QBasicTimer autoScrollTimer_;
  QBasicTimer layoutTimer_;  // lays out the rest of a huge text in idle time
  QPoint tripleClickPos_;
  QPoint lastMousePos_;
  bool mouseSelecting_ = false;
  Unit selectUnit_ = Unit::Char;
  std::pair<std::size_t, std::size_t> selectOrigin_;
  bool mayStartDrag_ = false;
  QPoint dragStartPos_;
  std::size_t dropPos_ = std::string::npos;  // where a drag hovering over the box would drop
  bool droppedOnSelf_ = false;
};

template <class Fn>
bool TextBox::run(Fn&& command) {
  control_.setKeepsRemovedText(announcing());
  textbox::ChangeSet changes;
  try {
    changes = command(control_);
  } catch (const std::bad_alloc&) {
    return false;  // too large to hold: the box stays as it was
  }
  apply(changes);
  return true;
}

}  // namespace ui
