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
#include <string>
#include <string_view>
#include <utility>

#include "ui/textbox/text_model.h"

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
  const std::string& text() const { return model_.text(); }
  // Replaces the whole text and clears the undo history; the caret goes to the start. Throws
  // std::bad_alloc, leaving the box as it was, when memory runs out.
  void setText(std::string bytes);

  QString plainText() const;
  void setPlainText(const QString& text);

  std::size_t cursorPosition() const { return caret_; }
  std::size_t anchorPosition() const { return anchor_; }
  // Moves the caret (snapped off the middle of a CR LF), keeping the anchor to select.
  void setCursorPosition(std::size_t pos, bool keepAnchor = false);
  void setSelection(std::size_t anchor, std::size_t caret);
  bool hasSelectedText() const { return caret_ != anchor_; }
  // The selection as [begin, end).
  std::pair<std::size_t, std::size_t> selection() const;
  std::string selectedText() const;

  // Edits as the user makes them: undoable, and ignored when memory runs out.
  void insert(std::string_view bytes);  // replaces the selection
  bool replaceRange(std::size_t pos, std::size_t n, std::string_view bytes);

  // Counts changes of the text, so that what was taken from it can tell it is out of date.
  std::uint64_t generation() const { return generation_; }

  bool isUndoAvailable() const { return model_.canUndo(); }
  bool isRedoAvailable() const { return model_.canRedo(); }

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

  bool handleKey(QKeyEvent* e);
  void select(std::size_t anchor, std::size_t caret, bool atRowEnd);
  void moveCaret(std::size_t pos, bool keepAnchor, bool atRowEnd = false);
  void moveVertically(std::ptrdiff_t rows, bool keepAnchor);
  void eraseOrDelete(std::size_t from, std::size_t to);
  using HistoryStep = std::optional<textbox::Change> (textbox::TextModel::*)();
  using HistoryPeek = std::optional<textbox::Change> (textbox::TextModel::*)() const;
  void stepHistory(HistoryStep step, HistoryPeek peek);
  bool edit(std::size_t pos, std::size_t n, std::string_view bytes, textbox::EditKind kind);
  void changed(const textbox::Change& c, const QString& removedText);
  void insertFromMime(const QMimeData* mime);
  void startDrag();
  void extendMouseSelection(const QPoint& pos);
  void setPrimarySelection() const;

  // Layout.
  void rebuildGlyphs();
  void rewrap();
  float wrapWidth() const;
  void updateScrollBar();
  std::size_t topRow() const;
  std::size_t visibleRows() const;
  int rowTop(std::size_t row) const;
  std::size_t caretRow() const;
  std::size_t rowContentEnd(std::size_t row) const;
  bool endsSoftly(std::size_t row) const;
  float xOf(std::size_t row, std::size_t offset) const;
  std::pair<std::size_t, bool> offsetInRow(std::size_t row, float x) const;
  std::pair<std::size_t, bool> hitTest(const QPoint& viewportPos) const;
  std::size_t fitsWithoutScrollBar() const;
  std::size_t rowAtY(int y) const;
  void ensureRowVisible(std::size_t row);
  void ensureCaretVisible() { ensureRowVisible(caretRow()); }
  void restartBlink();
  void updateCaret();

  textbox::TextModel model_;
  std::unique_ptr<GlyphTable> glyphs_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  bool caretAtRowEnd_ = false;  // caret at a soft break is drawn at the end of the upper row
  float goalX_ = -1;            // the x Up and Down keep to; negative when unset
  bool caretShown_ = true;
  bool deferWrap_ = false;
  std::uint64_t generation_ = 0;
  QRect drawnCaret_;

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

}  // namespace ui
