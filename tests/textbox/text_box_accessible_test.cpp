// The text box as a screen reader sees it: role, states, name, text, caret, selection,
// geometry, edits, and the events announcing changes.
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/textbox/text_box.h"

using namespace std::string_literals;

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)

namespace {

// What the accessibility events said, one line each: the object's name, the event, and the
// position and text it carries, e.g. "box TextInserted 0 a".
QStringList& heard() {
  static QStringList events;
  return events;
}

// Installed as QAccessible's update handler in initTestCase; each event type is cast to its own
// event class only after its type is checked, so the cast matches. Events of other types keep
// position -1 and empty text and print just name and type, e.g. "other Focus".
void listen(QAccessibleEvent* event) {
  int position = -1;
  QString text;
  switch (event->type()) {
    case QAccessible::TextInserted: {
      auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
      position = e->changePosition();
      text = e->textInserted();
      break;
    }
    case QAccessible::TextRemoved: {
      auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
      position = e->changePosition();
      text = e->textRemoved();
      break;
    }
    case QAccessible::TextUpdated: {
      auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
      position = e->changePosition();
      // Removed and inserted text are joined with '>', so typing "z" over a selected "ab" at
      // offset 0 prints "box TextUpdated 0 ab>z".
      text = e->textRemoved() + QLatin1Char('>') + e->textInserted();
      break;
    }
    case QAccessible::TextCaretMoved:
      position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
      break;
    case QAccessible::TextSelectionChanged: {
      auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
      position = e->selectionStart();
      // The selection start goes in the position slot and its end in the text slot, so selecting 0
      // to 2 prints "box TextSelectionChanged 0 2".
      text = QString::number(e->selectionEnd());
      break;
    }
    default: break;
  }
  // An event with no object still gives a line, named "-", so a stray event shows up as a mismatch
  // rather than being lost.
  QString line = event->object() != nullptr ? event->object()->objectName() : QStringLiteral("-");
  line +=
      QLatin1Char(' ') + QLatin1String(QMetaEnum::fromType<QAccessible::Event>().valueToKey(event->type()));
  // Only a negative position is left out; a caret moved to offset 0 still prints "0".
  if (position >= 0) line += QLatin1Char(' ') + QString::number(position);
  if (!text.isEmpty()) line += QLatin1Char(' ') + text;
  heard() << line;
}

}  // namespace

// Checks ui::TextBox through the interfaces a screen reader uses, QAccessibleInterface and its
// text and editable-text parts, rather than through the widget's own methods.
class TextBoxAccessibleTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void roleStatesAndInterfaces();
  void nameComesFromBuddyLabel();
  void valueAndRangesAreUnicode();
  void caretAndSelection();
  void textAtOffset_data();
  void textAtOffset();
  void neighbouringUnits();
  void geometryRoundTrips();
  void editsEnterTheCodePage();
  void changesAreAnnounced();

 private:
  // Looked up on every call, since init builds a new box_ for each test function.
  QAccessibleInterface* face() const { return QAccessible::queryAccessibleInterface(box_); }
  QAccessibleTextInterface* textFace() const { return face()->textInterface(); }

  // Owns the whole widget tree; the label and both boxes are children of its layout and are
  // destroyed when cleanup resets it.
  std::unique_ptr<QWidget> window_;
  ui::TextBox* box_ = nullptr;
  // A second box that exists only to take focus away from box_ in changesAreAnnounced.
  ui::TextBox* other_ = nullptr;
  QLabel* label_ = nullptr;
  // Set once in initTestCase; changesAreAnnounced skips itself when no bridge could be activated.
  bool eventsDelivered_ = false;
};

void TextBoxAccessibleTest::initTestCase() {
  // Events reach the handler only while the platform's accessibility bridge is active, which
  // it is once an assistive tool attaches; the test activates it itself, as Qt's own
  // accessibility tests do. A platform without a bridge cannot deliver events at all.
  QAccessible::installUpdateHandler(listen);
  // The platform integration may have no accessibility bridge, hence the null check before
  // activating it.
  QPlatformAccessibility* bridge = QGuiApplicationPrivate::platformIntegration()->accessibility();
  if (bridge != nullptr) bridge->setActive(true);
  // Read after activation, so it reports whether events will actually reach listen.
  eventsDelivered_ = QAccessible::isActive();
}

void TextBoxAccessibleTest::init() {
  window_ = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(window_.get());
  label_ = new QLabel(QStringLiteral("Decrypted:"));
  box_ = new ui::TextBox;
  box_->setObjectName(QStringLiteral("box"));
  other_ = new ui::TextBox;
  other_->setObjectName(QStringLiteral("other"));
  // The buddy link is what supplies the accessible Name checked in nameComesFromBuddyLabel.
  label_->setBuddy(box_);
  layout->addWidget(label_);
  layout->addWidget(box_);
  layout->addWidget(other_);
  window_->resize(300, 300);
  window_->show();
  window_->activateWindow();
  // Focus changes and key events need the window to be active, so every test waits here before it
  // starts.
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  // Discards the events from building, showing and activating the window.
  heard().clear();
}

void TextBoxAccessibleTest::cleanup() { window_.reset(); }

void TextBoxAccessibleTest::roleStatesAndInterfaces() {
  QAccessibleInterface* iface = face();
  QVERIFY(iface != nullptr);
  QCOMPARE(iface->role(), QAccessible::EditableText);
  QVERIFY(iface->textInterface() != nullptr);
  QVERIFY(iface->editableTextInterface() != nullptr);
  // Focus is cleared first so the static states are read without focused, then setting focus must
  // turn focused on.
  box_->clearFocus();
  QAccessible::State s = iface->state();
  QVERIFY(s.editable);
  QVERIFY(s.multiLine);
  QVERIFY(s.focusable);
  QVERIFY(!s.focused);
  box_->setFocus();
  QVERIFY(iface->state().focused);
}

void TextBoxAccessibleTest::nameComesFromBuddyLabel() {
  QCOMPARE(face()->text(QAccessible::Name), QStringLiteral("Decrypted:"));
  // An explicit accessible name takes precedence over the buddy label's text.
  box_->setAccessibleName(QStringLiteral("Plain text"));
  QCOMPARE(face()->text(QAccessible::Name), QStringLiteral("Plain text"));
}

void TextBoxAccessibleTest::valueAndRangesAreUnicode() {
  // The std::string literal keeps the embedded NUL, which a plain C string would end at. Seven
  // bytes give seven characters, one UTF-16 unit per byte, so byte offsets and accessible offsets
  // agree: text(1, 4) is bytes 1 to 3 and text(5, 99) is clamped to the end.
  box_->setText("a\x80\r\n\0b\xA0"s);
  const QString expected = QStringLiteral("a€\r\n") + QChar(0) + QStringLiteral("b\u00A0");
  QCOMPARE(face()->text(QAccessible::Value), expected);
  QCOMPARE(textFace()->characterCount(), 7);
  QCOMPARE(textFace()->text(1, 4), QStringLiteral("€\r\n"));
  QCOMPARE(textFace()->text(5, 99), QStringLiteral("b\u00A0"));
}

void TextBoxAccessibleTest::caretAndSelection() {
  box_->setText("hello world"s);
  QAccessibleTextInterface* t = textFace();
  // Setting the caret through the interface must move the widget's own caret as well.
  t->setCursorPosition(4);
  QCOMPARE(box_->cursorPosition(), 4u);
  QCOMPARE(t->cursorPosition(), 4);
  QCOMPARE(t->selectionCount(), 0);
  // Selection index 0 spanning 6 to 11 of "hello world" is "world".
  t->setSelection(0, 6, 11);
  QCOMPARE(box_->selectedText(), "world"s);
  int start = -1;
  int end = -1;
  t->selection(0, &start, &end);
  QCOMPARE(start, 6);
  QCOMPARE(end, 11);
  QCOMPARE(t->selectionCount(), 1);
  t->removeSelection(0);
  QCOMPARE(t->selectionCount(), 0);
}

void TextBoxAccessibleTest::textAtOffset_data() {
  QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
  QTest::addColumn<int>("offset");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("start");
  // Offsets into "a\x80 caf\xE9!\r\nnext": a 0, euro 1, space 2, "café" 3 to 6, ! 7, CR 8, LF 9,
  // "next" 10 to 13. Offset 9 is the LF, yet the character there is the whole pair starting at 8,
  // and the first line ends after its CR LF, at 10.
  QTest::newRow("char") << QAccessible::CharBoundary << 1 << QStringLiteral("€") << 1;
  QTest::newRow("char CR LF is one") << QAccessible::CharBoundary << 9 << QStringLiteral("\r\n") << 8;
  QTest::newRow("word") << QAccessible::WordBoundary << 4 << QStringLiteral("caf\u00E9") << 3;
  QTest::newRow("line") << QAccessible::LineBoundary << 4 << QStringLiteral("a€ café!\r\n") << 0;
  QTest::newRow("second line") << QAccessible::LineBoundary << 12 << QStringLiteral("next") << 10;
  QTest::newRow("whole") << QAccessible::NoBoundary << 5 << QStringLiteral("a€ café!\r\nnext") << 0;
}

void TextBoxAccessibleTest::textAtOffset() {
  QFETCH(QAccessible::TextBoundaryType, boundary);
  QFETCH(int, offset);
  QFETCH(QString, text);
  QFETCH(int, start);
  box_->setText("a\x80 caf\xE9!\r\nnext"s);
  int s = -1;
  int e = -1;
  QCOMPARE(textFace()->textAtOffset(offset, boundary, &s, &e), text);
  QCOMPARE(s, start);
  // The end is derived as start plus the text's length, so each row needs only a start; "café" at
  // 3 ends at 7.
  QCOMPARE(e, start + static_cast<int>(text.size()));
}

void TextBoxAccessibleTest::neighbouringUnits() {
  box_->setText("one two"s);
  int s = -1;
  int e = -1;
  // In "one two" offset 4 begins "two"; the word unit before it is the space at 3, and after "two"
  // there is no unit, so the next query gives an empty string.
  QCOMPARE(textFace()->textBeforeOffset(4, QAccessible::WordBoundary, &s, &e), QStringLiteral(" "));
  QCOMPARE(s, 3);
  QCOMPARE(textFace()->textAfterOffset(1, QAccessible::WordBoundary, &s, &e), QStringLiteral(" "));
  QCOMPARE(textFace()->textAfterOffset(4, QAccessible::WordBoundary, &s, &e), QString());
  QCOMPARE(textFace()->textBeforeOffset(1, QAccessible::CharBoundary, &s, &e), QStringLiteral("o"));
}

void TextBoxAccessibleTest::geometryRoundTrips() {
  // Long enough to wrap within the 300-pixel window, with a hard line break, so the sampled
  // offsets fall on wrapped rows and on a second line.
  box_->setText("wrap me across a few rows of this narrow box, please\nand a second line"s);
  QAccessibleTextInterface* t = textFace();
  for (int offset = 0; offset < t->characterCount(); offset += 5) {
    const QRect r = t->characterRect(offset);
    QVERIFY2(r.width() > 0 && r.height() > 0, qPrintable(QString::number(offset)));
    // The point is a quarter width left of the centre, so it lies well inside the character;
    // characterRect and offsetAtPoint both use screen coordinates, as the mapToGlobal below shows.
    QCOMPARE(t->offsetAtPoint(r.center() - QPoint(r.width() / 4, 0)), offset);
  }
  const QPoint outside = box_->viewport()->mapToGlobal(QPoint(-20, -20));
  // A point above and left of the viewport maps to no character at all, -1.
  QCOMPARE(t->offsetAtPoint(outside), -1);
}

void TextBoxAccessibleTest::editsEnterTheCodePage() {
  box_->setText("abc"s);
  QAccessibleEditableTextInterface* e = face()->editableTextInterface();
  // Inserted text enters the code page: the euro sign becomes 0x80 and 中, which has no byte,
  // becomes '?', giving "a\x80?bc".
  e->insertText(1, QStringLiteral("€中"));
  QCOMPARE(box_->text(), "a\x80?bc"s);
  e->deleteText(0, 1);
  QCOMPARE(box_->text(), "\x80?bc"s);
  // Offsets 1 to 3 cover "?b", which become CR LF; undo then reverts only this replacement.
  e->replaceText(1, 3, QStringLiteral("\r\n"));
  QCOMPARE(box_->text(), "\x80\r\nc"s);
  box_->undo();
  QCOMPARE(box_->text(), "\x80?bc"s);
}

void TextBoxAccessibleTest::changesAreAnnounced() {
  if (!eventsDelivered_) {
    // Without a bridge no event reaches listen, so every step would fail; the test skips and names
    // the platform.
    QSKIP(qPrintable(QGuiApplication::platformName() + QStringLiteral(" has no accessibility bridge")));
  }
  // Each step as the user takes it, and exactly what a screen reader hears from it.
  struct Step {
    const char* what;
    std::function<void()> act;
    QStringList heard;
  };
  // Traced from an empty box: Backspace removes c at 2, Left puts the caret at 1, undo restores c
  // with the caret after it at 3, and typing over "ab" is one update, not a removal and an
  // insertion. The last step expects a single TextUpdated line for the whole new text.
  const std::vector<Step> steps = {
      {"type",
       [&] { QTest::keyClicks(box_, "abc"); },
       {"box TextInserted 0 a", "box TextCaretMoved 1", "box TextInserted 1 b", "box TextCaretMoved 2",
        "box TextInserted 2 c", "box TextCaretMoved 3"}},
      {"Backspace",
       [&] { QTest::keyClick(box_, Qt::Key_Backspace); },
       {"box TextRemoved 2 c", "box TextCaretMoved 2"}},
      {"Left", [&] { QTest::keyClick(box_, Qt::Key_Left); }, {"box TextCaretMoved 1"}},
      {"focus away", [&] { other_->setFocus(); }, {"other Focus"}},
      {"focus back", [&] { box_->setFocus(); }, {"box Focus"}},
      {"undo", [&] { box_->undo(); }, {"box TextInserted 2 c", "box TextCaretMoved 3"}},
      {"select", [&] { box_->setSelection(0, 2); }, {"box TextSelectionChanged 0 2", "box TextCaretMoved 2"}},
      {"type over the selection",
       [&] { QTest::keyClicks(box_, "z"); },
       {"box TextUpdated 0 ab>z", "box TextCaretMoved 1"}},
      {"select by key",
       [&] { QTest::keyClick(box_, Qt::Key_Right, Qt::ShiftModifier); },
       {"box TextSelectionChanged 1 2", "box TextCaretMoved 2"}},
      {"set the text", [&] { box_->setText("new"s); }, {"box TextUpdated 0 zc>new"}},
  };
  // The key steps are sent to box_ and rely on it holding focus once init has activated the
  // window.
  QVERIFY(box_->hasFocus());
  heard().clear();
  for (const Step& step : steps) {
    step.act();
    // std::exchange hands over the events of this step and leaves the list empty for the next one,
    // so each step is compared only with what it caused.
    const QStringList got = std::exchange(heard(), {});
    QVERIFY2(got == step.heard, qPrintable(QStringLiteral("%1: heard [%2], expected [%3]")
                                               .arg(QLatin1String(step.what), got.join(QStringLiteral(", ")),
                                                    step.heard.join(QStringLiteral(", ")))));
  }
}

QTEST_MAIN(TextBoxAccessibleTest)
#include "text_box_accessible_test.moc"
