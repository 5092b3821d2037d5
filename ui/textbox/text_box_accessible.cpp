/*
 * Exposes a TextBox to screen readers through Qt's accessibility framework and reports its changes
 * to them. A factory, installed once, wraps a TextBox in one object that serves the widget, text
 * and editable-text interfaces. Offsets there are byte offsets clamped into the text, and edits go
 * through replaceRange, so they are undoable like the user's own. announceChanges turns a
 * ChangeSet from the box into Qt events: a whole-text update, an insert, remove or update for one
 * edit, or a selection event, then a caret event when the caret moved.
 */
#include "ui/textbox/text_box_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "ui/textbox/qt_text.h"
#include "ui/textbox/text_box.h"
#include "ui/textbox/text_nav.h"

namespace ui {
namespace {

class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
 public:
  explicit TextBoxAccessible(TextBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

  // The text and editable-text interfaces are this same object cast to the base that serves them;
  // any other kind goes to the widget base.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) {
      return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.multiLine = true;
    s.focusable = true;
    s.selectableText = true;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return box()->plainText();
    return QAccessibleWidget::text(t);
  }

  // Text interface: offsets are characters, which are the box's bytes.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    // The box has at most one selection, at index 0; any other index, or no selection, reports the
    // empty range 0..0.
    if (index != 0 || !box()->hasSelectedText()) return;
    const auto [b, e] = box()->selection();
    *start = static_cast<int>(b);
    *end = static_cast<int>(e);
  }
  int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    // Setting the caret where it already is without keeping the anchor collapses the selection
    // onto the caret.
    if (index == 0) box()->setCursorPosition(box()->cursorPosition());
  }
  void setSelection(int index, int start, int end) override {
    // start becomes the anchor and end the caret, so a backward range keeps its direction.
    if (index == 0) box()->setSelection(clamp(start), clamp(end));
  }
  int cursorPosition() const override { return static_cast<int>(box()->cursorPosition()); }
  void setCursorPosition(int position) override { box()->setCursorPosition(clamp(position)); }

  QString text(int start, int end) const override {
    const std::size_t b = clamp(start);
    // An end before start is raised to start, so the length cannot underflow: start 5, end 2 gives
    // b = 5, e = 5 and empty text.
    const std::size_t e = std::max(b, clamp(end));
    return toQString(std::string_view(box()->text()).substr(b, e - b));
  }
  int characterCount() const override { return static_cast<int>(box()->text().size()); }

  QRect characterRect(int offset) const override {
    const QRect r = box()->characterRect(clamp(offset));
    return QRect(box()->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = box()->viewport()->mapFromGlobal(point);
    // A point outside the viewport returns -1 instead of a nearest offset.
    if (!box()->viewport()->rect().contains(local)) return -1;
    return static_cast<int>(box()->offsetAt(local));
  }
  void scrollToSubstring(int start, int) override { box()->ensureVisible(clamp(start)); }
  // No formatting is reported: one run covering the whole text with empty attributes.
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    const auto range = unitAt(clamp(offset), type);
    // Boundary kinds that unitAt does not handle fall back to Qt's generic implementation.
    if (!range) return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
    *start = static_cast<int>(range->first);
    *end = static_cast<int>(range->second);
    return text(*start, *end);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                           int* end) const override {
    const auto here = unitAt(clamp(offset), type);
    if (!here) return QAccessibleTextInterface::textBeforeOffset(offset, type, start, end);
    // A unit starting at 0 has nothing before it; otherwise the answer is the unit holding the
    // byte just before this unit's start.
    if (here->first == 0) {
      *start = *end = 0;
      return {};
    }
    return textAtOffset(static_cast<int>(here->first) - 1, type, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end) const override {
    const auto here = unitAt(clamp(offset), type);
    if (!here) return QAccessibleTextInterface::textAfterOffset(offset, type, start, end);
    // A unit reaching the end of the text has nothing after it; otherwise the answer is the unit
    // starting where this one ends.
    if (here->second >= box()->text().size()) {
      *start = *end = characterCount();
      return {};
    }
    return textAtOffset(static_cast<int>(here->second), type, start, end);
  }

  // Editable text interface.
  void deleteText(int start, int end) override { replaceText(start, end, QString()); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int start, int end, const QString& text) override {
    const std::size_t b = clamp(start);
    const std::size_t e = std::max(b, clamp(end));
    // The text is converted into code-page bytes; the result of replaceRange is dropped, so an
    // edit refused for lack of memory goes unreported here.
    box()->replaceRange(b, e - b, fromQString(text));
  }

 private:
  TextBox* box() const { return static_cast<TextBox*>(widget()); }

  // Negative offsets become 0 and offsets past the end become the text size: -3 gives 0, and 100
  // on a 40-byte text gives 40.
  std::size_t clamp(int offset) const {
    return std::min(static_cast<std::size_t>(std::max(0, offset)), box()->text().size());
  }

  // The character, word, row or line around `offset` as [begin, end); none for the kinds
  // left to Qt's generic implementation.
  std::optional<std::pair<std::size_t, std::size_t>> unitAt(std::size_t offset,
                                                            QAccessible::TextBoundaryType type) const {
    const std::string_view t = box()->text();
    switch (type) {
      case QAccessible::CharBoundary: {
        const std::size_t b = textbox::snapBack(t, offset);
        return std::pair{b, textbox::nextChar(t, b)};
      }
      case QAccessible::WordBoundary: return textbox::wordAt(t, offset);
      // LineBoundary means the visual wrapped row from the box, while ParagraphBoundary means the
      // line in the text itself.
      case QAccessible::LineBoundary: return box()->rowAt(offset);
      case QAccessible::ParagraphBoundary: return textbox::lineAt(t, offset);
      case QAccessible::NoBoundary: return std::pair<std::size_t, std::size_t>{0, t.size()};
      default: return std::nullopt;
    }
  }
};

QAccessibleInterface* textBoxFactory(const QString& className, QObject* object) {
  // Only the TextBox class name is accepted, and qobject_cast then confirms the object really is
  // one.
  if (className != QLatin1String(TextBox::staticMetaObject.className())) return nullptr;
  auto* box = qobject_cast<TextBox*>(object);
  return box != nullptr ? new TextBoxAccessible(box) : nullptr;
}

}  // namespace

void installTextBoxAccessibility() {
  // A function-local static is initialized once, even under concurrent calls, so the factory is
  // installed a single time however often this runs.
  static const bool installed = [] {
    QAccessible::installFactory(&textBoxFactory);
    return true;
  }();
  (void)installed;
}

void announceChanges(TextBox* box, const textbox::ChangeSet& changes) {
  if (!QAccessible::isActive()) return;
  // Converted only when needed; the removed text exists only if the control kept it, which run()
  // asks for while a screen reader listens.
  const auto removedText = [&] { return changes.removed ? toQString(*changes.removed) : QString(); };
  // A whole-text replacement is reported as one update starting at offset 0.
  if (changes.replaced) {
    // Both texts are given only where the box kept the old one; huge texts go unspoken.
    QAccessibleTextUpdateEvent ev(box, 0, removedText(), changes.removed ? box->plainText() : QString());
    QAccessible::updateAccessibility(&ev);
    return;
  }
  const auto caret = static_cast<int>(box->cursorPosition());
  if (const auto& c = changes.edit) {
    const auto pos = static_cast<int>(c->pos);
    // The inserted text is read back from the box after the change, at pos for the inserted
    // length.
    const QString inserted = toQString(std::string_view(box->text()).substr(c->pos, c->inserted));
    // An edit that both removed and inserted is one update, otherwise a removal or an insertion;
    // an edit with neither sends no text event.
    if (c->removed > 0 && c->inserted > 0) {
      QAccessibleTextUpdateEvent ev(box, pos, removedText(), inserted);
      QAccessible::updateAccessibility(&ev);
    } else if (c->removed > 0) {
      QAccessibleTextRemoveEvent ev(box, pos, removedText());
      QAccessible::updateAccessibility(&ev);
    } else if (c->inserted > 0) {
      QAccessibleTextInsertEvent ev(box, pos, inserted);
      QAccessible::updateAccessibility(&ev);
    }
  } else if (changes.selectionChanged) {
    // A selection event is sent only when no edit happened in the same change.
    const auto [b, e] = box->selection();
    QAccessibleTextSelectionEvent ev(box, static_cast<int>(b), static_cast<int>(e));
    ev.setCursorPosition(caret);
    QAccessible::updateAccessibility(&ev);
  }
  // The caret event always follows any text or selection event of the same change.
  if (changes.caretMoved) {
    QAccessibleTextCursorEvent ev(box, caret);
    QAccessible::updateAccessibility(&ev);
  }
}

}  // namespace ui
