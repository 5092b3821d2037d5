// The text box driven as a user drives it: keys, mouse, clipboard, focus and menus.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <string>

#include "ui/textbox/text_box.h"

using namespace std::string_literals;

Q_DECLARE_METATYPE(std::string)

namespace {

// Sends a key press carrying `text`, as a keyboard layout with that character would.
void typeCharacter(QWidget* w, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}

void pressStandardKey(QWidget* w, QKeySequence::StandardKey key) {
  const QKeyCombination combo = QKeySequence(key)[0];
  QTest::keyClick(w, combo.key(), combo.keyboardModifiers());
}

std::string allCodes() {
  std::string s(256, '\0');
  for (int i = 0; i < 256; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(i);
  return s;
}

}  // namespace

class TextBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void keepsEveryByte_data();
  void keepsEveryByte();
  void typingBackspaceDeleteAndArrows();
  void typedCharactersEnterTheCodePage_data();
  void typedCharactersEnterTheCodePage();
  void enterInsertsTheLineBreak();
  void caretNeverSplitsCrLf();
  void tabMovesFocusAndNeverTypes();
  void clickOnViewportPlacesCaret();
  void focusedBoxShowsCaret();
  void standardKeysUndoRedoSelectAll();
  void textChangedAndPlainTextProperty();

 private:
  std::unique_ptr<QWidget> window_;
  ui::TextBox* box_ = nullptr;
  ui::TextBox* other_ = nullptr;
  QPushButton* button_ = nullptr;
};

void TextBoxTest::init() {
  window_ = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(window_.get());
  box_ = new ui::TextBox;
  other_ = new ui::TextBox;
  button_ = new QPushButton(QStringLiteral("Go"));
  layout->addWidget(box_);
  layout->addWidget(other_);
  layout->addWidget(button_);
  window_->resize(400, 400);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  box_->setFocus();
}

void TextBoxTest::cleanup() { window_.reset(); }

void TextBoxTest::keepsEveryByte_data() {
  QTest::addColumn<std::string>("bytes");
  QTest::newRow("all 256 codes") << allCodes();
  QTest::newRow("all codes reversed") << std::string(allCodes().rbegin(), allCodes().rend());
  QTest::newRow("line ends") << "a\rb\r\nc\nd\n\re\r\r\n\n"s;
  QTest::newRow("NUL and NBSP") << "\0\xA0\0 \xA0\t\0"s;
  QTest::newRow("only CR LF") << "\r\n\r\n"s;
  QTest::newRow("empty") << ""s;
}

void TextBoxTest::keepsEveryByte() {
  QFETCH(std::string, bytes);
  box_->setText(bytes);
  QCOMPARE(box_->text(), bytes);
  box_->setPlainText(box_->plainText());
  QCOMPARE(box_->text(), bytes);
}

void TextBoxTest::typingBackspaceDeleteAndArrows() {
  QTest::keyClicks(box_, "foo");
  QCOMPARE(box_->text(), "foo"s);
  QTest::keyClick(box_, Qt::Key_Backspace);
  QCOMPARE(box_->text(), "fo"s);
  QTest::keyClick(box_, Qt::Key_Left);
  QTest::keyClicks(box_, "X");
  QCOMPARE(box_->text(), "fXo"s);
  QTest::keyClick(box_, Qt::Key_Delete);
  QCOMPARE(box_->text(), "fX"s);
  QTest::keyClick(box_, Qt::Key_Home);
  QTest::keyClick(box_, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClicks(box_, "Y");
  QCOMPARE(box_->text(), "YX"s);
  QTest::keyClick(box_, Qt::Key_End);
  QTest::keyClick(box_, Qt::Key_Backspace);
  QTest::keyClick(box_, Qt::Key_Backspace);
  QTest::keyClick(box_, Qt::Key_Backspace);  // nothing left to erase
  QCOMPARE(box_->text(), ""s);
}

void TextBoxTest::typedCharactersEnterTheCodePage_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<std::string>("bytes");
  QTest::newRow("e acute") << QStringLiteral("é") << "\xE9"s;
  QTest::newRow("euro") << QStringLiteral("€") << "\x80"s;
  QTest::newRow("NBSP") << QStringLiteral("\u00A0") << "\xA0"s;
  QTest::newRow("CJK") << QStringLiteral("中") << "?"s;
  QTest::newRow("surrogate pair is one ?") << QStringLiteral("😀") << "?"s;
  QTest::newRow("several at once") << QStringLiteral("a€中b") << "a\x80?b"s;
}

void TextBoxTest::typedCharactersEnterTheCodePage() {
  QFETCH(QString, typed);
  QFETCH(std::string, bytes);
  typeCharacter(box_, typed);
  QCOMPARE(box_->text(), bytes);
  QCOMPARE(box_->cursorPosition(), bytes.size());
}

void TextBoxTest::enterInsertsTheLineBreak() {
  QTest::keyClicks(box_, "ab");
  QTest::keyClick(box_, Qt::Key_Left);
  QTest::keyClick(box_, Qt::Key_Return);
  QTest::keyClick(box_, Qt::Key_Enter);
#ifdef Q_OS_WIN
  QCOMPARE(box_->text(), "a\r\n\r\nb"s);
#else
  QCOMPARE(box_->text(), "a\n\nb"s);
#endif
}

void TextBoxTest::caretNeverSplitsCrLf() {
  box_->setText("a\r\nb"s);
  QTest::keyClick(box_, Qt::Key_Right);
  QCOMPARE(box_->cursorPosition(), 1u);
  QTest::keyClick(box_, Qt::Key_Right);
  QCOMPARE(box_->cursorPosition(), 3u);
  QTest::keyClick(box_, Qt::Key_Left);
  QCOMPARE(box_->cursorPosition(), 1u);
  box_->setCursorPosition(2);
  QCOMPARE(box_->cursorPosition(), 1u);
  QTest::keyClick(box_, Qt::Key_Delete);  // the pair goes as one
  QCOMPARE(box_->text(), "ab"s);
  box_->setText("a\r\nb"s);
  box_->setCursorPosition(3);
  QTest::keyClick(box_, Qt::Key_Backspace);
  QCOMPARE(box_->text(), "ab"s);
}

void TextBoxTest::tabMovesFocusAndNeverTypes() {
  QTest::keyClicks(box_, "x");
  QTest::keyClick(box_, Qt::Key_Tab);
  QVERIFY(other_->hasFocus());
  QTest::keyClick(other_, Qt::Key_Tab);
  QVERIFY(button_->hasFocus());
  QTest::keyClick(button_, Qt::Key_Backtab);
  QVERIFY(other_->hasFocus());
  QTest::keyClick(other_, Qt::Key_Tab, Qt::ShiftModifier);
  QVERIFY(box_->hasFocus());
  QCOMPARE(box_->text(), "x"s);
  QCOMPARE(other_->text(), ""s);
}

void TextBoxTest::clickOnViewportPlacesCaret() {
  box_->setText("hello world"s);
  for (const std::size_t offset : {0u, 3u, 6u}) {
    const QRect r = box_->characterRect(offset);
    QTest::mouseClick(box_->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 1, r.center().y()));
    QCOMPARE(box_->cursorPosition(), offset);
  }
  const QRect last = box_->characterRect(10);
  QTest::mouseClick(box_->viewport(), Qt::LeftButton, {}, QPoint(last.right() + 50, last.center().y()));
  QCOMPARE(box_->cursorPosition(), 11u);
}

void TextBoxTest::focusedBoxShowsCaret() {
  box_->setText("a   "s);  // the caret between two spaces touches no glyph
  box_->setCursorPosition(2);
  const QRect caret = box_->cursorRect();
  QVERIFY(box_->viewport()->rect().contains(caret));
  const QColor base = box_->palette().color(QPalette::Base);
  const QImage focused = box_->viewport()->grab().toImage();
  QVERIFY(focused.pixelColor(caret.center()) != base);
  other_->setFocus();
  const QImage unfocused = box_->viewport()->grab().toImage();
  QCOMPARE(unfocused.pixelColor(caret.center()), base);
}

void TextBoxTest::textChangedAndPlainTextProperty() {
  QSignalSpy spy(box_, &ui::TextBox::textChanged);
  box_->setProperty("plainText", QStringLiteral("a€\r\nb"));
  QCOMPARE(box_->text(), "a\x80\r\nb"s);
  QCOMPARE(spy.count(), 1);
  QTest::keyClicks(box_, "z");
  QCOMPARE(spy.count(), 2);
  QCOMPARE(box_->property("plainText").toString(), QStringLiteral("za€\r\nb"));
  const QMetaProperty user = box_->metaObject()->userProperty();
  QCOMPARE(QString::fromLatin1(user.name()), QStringLiteral("plainText"));
}

void TextBoxTest::standardKeysUndoRedoSelectAll() {
  box_->setText("start "s);
  QTest::keyClick(box_, Qt::Key_End);
  QTest::keyClicks(box_, "abc");
  pressStandardKey(box_, QKeySequence::Undo);
  QCOMPARE(box_->text(), "start "s);
  pressStandardKey(box_, QKeySequence::Redo);
  QCOMPARE(box_->text(), "start abc"s);
  pressStandardKey(box_, QKeySequence::SelectAll);
  QTest::keyClicks(box_, "x");
  QCOMPARE(box_->text(), "x"s);
  pressStandardKey(box_, QKeySequence::Undo);
  QCOMPARE(box_->text(), "start abc"s);
}

QTEST_MAIN(TextBoxTest)
#include "text_box_test.moc"
