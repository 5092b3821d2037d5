// The text box driven as a user drives it: keys, mouse, clipboard, focus and menus.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QStyleOption>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "ui/textbox/text_box.h"

using namespace std::string_literals;

// Registered so std::string and standard keys can travel in QTest data columns and QFETCH.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(QKeySequence::StandardKey)
using Key = QKeySequence::StandardKey;

namespace {

// Sends a key press carrying `text`, as a keyboard layout with that character would.
void typeCharacter(QWidget* w, const QString& text) {
  // Key_unknown makes the box go by the event's text alone, as a layout producing that character
  // would; the release completes the keystroke.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}

void pressStandardKey(QWidget* w, QKeySequence::StandardKey key) {
  // The first combination of the platform's binding for the standard key, so the test presses
  // whatever the current key scheme uses.
  const QKeyCombination combo = QKeySequence(key)[0];
  QTest::keyClick(w, combo.key(), combo.keyboardModifiers());
}

// All 256 byte values in order, NUL included.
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
  void frameIsWhole();
  void focusShowsOnTheFrameAsOnPlainTextEdit();
  void standardKeysUndoRedoSelectAll();
  void ctrlYRedoesBeforeWindowShortcuts();
  void textChangedAndPlainTextProperty();
  void keyboardMoves_data();
  void keyboardMoves();
  void upDownKeepTheColumn();
  void clipboardRoundTripKeepsBytes();
  void pasteConvertsIntoCodePage();
  void mouseSelects();
  void primarySelectionAndMiddleClick();
  void dropEntersCodePage();
  void keyboardEdits_data();
  void keyboardEdits();
  void contextMenuHasStandardActions();
  void contextMenuActionsWork();
  void contextMenuEventPopsUpMenu();
  void inputMethodCommitEntersCodePage();
  void enteredTextIsComposed_data();
  void enteredTextIsComposed();
  void longLineWrapsAndScrollsToCaret();
  void scrollBarBecomesExactButNotWhileDragged();
  void jumpIntoHugeTextKeepsItsPlace_data();
  void jumpIntoHugeTextKeepsItsPlace();
  void lineBreaksStartRows();
  void controlCodesAreVisible_data();
  void controlCodesAreVisible();

 private:
  // Owns every widget in the window; cleanup resets it so each test starts with fresh boxes.
  std::unique_ptr<QWidget> window_;
  ui::TextBox* box_ = nullptr;
  ui::TextBox* other_ = nullptr;
  // A focus target that is not a text box, for the Tab order checks.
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
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  // Keyboard tests send keys to box_ and rely on it holding focus.
  box_->setFocus();
}

void TextBoxTest::cleanup() { window_.reset(); }

// Rows cover every byte value in both orders, each kind of line end including lone CR and LF CR,
// NUL and NBSP, a text of only CR LF pairs, and empty text.
void TextBoxTest::keepsEveryByte_data() {
  QTest::addColumn<std::string>("bytes");
  const std::string all = allCodes();
  QTest::newRow("all 256 codes") << all;
  QTest::newRow("all codes reversed") << std::string(all.rbegin(), all.rend());
  QTest::newRow("line ends") << "a\rb\r\nc\nd\n\re\r\r\n\n"s;
  QTest::newRow("NUL and NBSP") << "\0\xA0\0 \xA0\t\0"s;
  QTest::newRow("only CR LF") << "\r\n\r\n"s;
  QTest::newRow("empty") << ""s;
}

void TextBoxTest::keepsEveryByte() {
  QFETCH(std::string, bytes);
  box_->setText(bytes);
  QCOMPARE(box_->text(), bytes);
  // Going out through the QString property and back in must give the same bytes, so the mapping
  // between bytes and characters is one to one for every code.
  box_->setPlainText(box_->plainText());
  QCOMPARE(box_->text(), bytes);
}

void TextBoxTest::typingBackspaceDeleteAndArrows() {
  QTest::keyClicks(box_, "foo");
  QCOMPARE(box_->text(), "foo"s);
  QTest::keyClick(box_, Qt::Key_Backspace);
  QCOMPARE(box_->text(), "fo"s);
  // Left from the end of "fo" puts the caret at 1, so X goes in between and Delete then takes the
  // o.
  QTest::keyClick(box_, Qt::Key_Left);
  QTest::keyClicks(box_, "X");
  QCOMPARE(box_->text(), "fXo"s);
  QTest::keyClick(box_, Qt::Key_Delete);
  QCOMPARE(box_->text(), "fX"s);
  QTest::keyClick(box_, Qt::Key_Home);
  // Home then Shift+Right selects "f", which the typed Y replaces.
  QTest::keyClick(box_, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClicks(box_, "Y");
  QCOMPARE(box_->text(), "YX"s);
  QTest::keyClick(box_, Qt::Key_End);
  QTest::keyClick(box_, Qt::Key_Backspace);
  QTest::keyClick(box_, Qt::Key_Backspace);
  // Two Backspaces emptied "YX"; the third, at offset 0, must leave the empty text as it is.
  QTest::keyClick(box_, Qt::Key_Backspace);  // nothing left to erase
  QCOMPARE(box_->text(), ""s);
}

void TextBoxTest::typedCharactersEnterTheCodePage_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<std::string>("bytes");
  QTest::newRow("e acute") << QStringLiteral("é") << "\xE9"s;
  QTest::newRow("euro") << QStringLiteral("€") << "\x80"s;
  QTest::newRow("NBSP") << QStringLiteral("\u00A0") << "\xA0"s;
  // A character with no byte in the code page enters as '?'.
  QTest::newRow("CJK") << QStringLiteral("中") << "?"s;
  // The emoji is one character made of two UTF-16 units, and it becomes a single '?', not two.
  QTest::newRow("surrogate pair is one ?") << QStringLiteral("😀") << "?"s;
  QTest::newRow("several at once") << QStringLiteral("a€中b") << "a\x80?b"s;
}

void TextBoxTest::typedCharactersEnterTheCodePage() {
  QFETCH(QString, typed);
  QFETCH(std::string, bytes);
  typeCharacter(box_, typed);
  QCOMPARE(box_->text(), bytes);
  // The caret ends after all inserted bytes, e.g. 4 for "a\x80?b".
  QCOMPARE(box_->cursorPosition(), bytes.size());
}

void TextBoxTest::enterInsertsTheLineBreak() {
  QTest::keyClicks(box_, "ab");
  QTest::keyClick(box_, Qt::Key_Left);
  // With the caret between a and b, Return and Enter each insert the platform's line break and
  // leave the caret after it, so both breaks land before b.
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
  // From 0 the first Right reaches 1, and the second jumps over the whole CR LF to 3; Left jumps
  // back to 1.
  QTest::keyClick(box_, Qt::Key_Right);
  QCOMPARE(box_->cursorPosition(), 1u);
  QTest::keyClick(box_, Qt::Key_Right);
  QCOMPARE(box_->cursorPosition(), 3u);
  QTest::keyClick(box_, Qt::Key_Left);
  QCOMPARE(box_->cursorPosition(), 1u);
  // Offset 2 lies inside the pair, so the caret is put at the pair's start, 1.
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
  // Tab moves focus to the next widget instead of typing; Backtab and Shift+Tab go back, and the
  // texts show no tab was ever inserted.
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
  // A click just inside a character's left edge places the caret before that character.
  for (const std::size_t offset : {0u, 3u, 6u}) {
    const QRect r = box_->characterRect(offset);
    QTest::mouseClick(box_->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 1, r.center().y()));
    QCOMPARE(box_->cursorPosition(), offset);
  }
  const QRect last = box_->characterRect(10);
  // A click right of the last character on its row puts the caret at the end of the text, 11.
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
  // While focused, the caret paints the viewport at its centre in something other than the base
  // colour.
  QVERIFY(focused.pixelColor(caret.center()) != base);
  other_->setFocus();
  const QImage unfocused = box_->viewport()->grab().toImage();
  // Once focus leaves, that same pixel must be plain base colour again.
  QCOMPARE(unfocused.pixelColor(caret.center()), base);
}

// Every side of the frame shows as a line darker than the box and the window around it, at
// any scale factor (CTest runs this at fractional ones too, where the box lies between
// device pixels).
void TextBoxTest::frameIsWhole() {
  const QImage image = window_->grab().toImage();
  // The grab is in device pixels, so logical coordinates are scaled by this ratio before sampling.
  const qreal dpr = image.devicePixelRatio();
  const QRect r = box_->geometry();
  // A frame pixel must be more than 20 lightness darker than the lighter of box and window, so
  // neither background counts as frame.
  const int lightest = std::min(box_->palette().color(QPalette::Base).lightness(),
                                window_->palette().color(QPalette::Window).lightness());
  // Looks across the line near device point (x, y), `along` telling which way it runs.
  const auto lineAt = [&](qreal x, qreal y, bool horizontal) {
    // Samples five device pixels across the line, from two before to two after, since at
    // fractional scale the line may not fall on the rounded point.
    for (int d = -2; d <= 2; ++d) {
      const QPoint p(static_cast<int>(x * dpr) + (horizontal ? 0 : d),
                     static_cast<int>(y * dpr) + (horizontal ? d : 0));
      if (image.rect().contains(p) && image.pixelColor(p).lightness() < lightest - 20) return true;
    }
    return false;
  };
  const qreal midX = r.center().x();
  const qreal midY = r.center().y();
  QVERIFY2(lineAt(midX, r.top(), true), "top");
  // QRect's bottom and right are one less than the far edge; the half pixel aims the sample at the
  // frame's outer side, and the five-pixel scan covers the rounding.
  QVERIFY2(lineAt(midX, r.bottom() + 0.5, true), "bottom");
  QVERIFY2(lineAt(r.left(), midY, false), "left");
  QVERIFY2(lineAt(r.right() + 0.5, midY, false), "right");
}

// A style that marks the frames of focused text boxes: red where they have focus.
class FocusMarkingStyle : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    // Only shaped frames drawn with focus are filled red; all other drawing goes to the base style
    // unchanged.
    if (element == CE_ShapedFrame && (option->state & State_HasFocus)) {
      painter->fillRect(option->rect, Qt::red);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

void TextBoxTest::focusShowsOnTheFrameAsOnPlainTextEdit() {
  // The style lives on the stack, which is why every widget is reset to the default style before
  // the function returns.
  FocusMarkingStyle style;
  auto* plain = new QPlainTextEdit(window_.get());
  window_->layout()->addWidget(plain);
  QWidget* const widgets[] = {box_, other_, plain};
  for (QWidget* w : widgets) w->setStyle(&style);
  // The middle of the top frame line, in the window's device pixels.
  const auto frameIsRed = [&](QWidget* w) {
    // Lets the focus change repaint before the grab.
    QCoreApplication::processEvents();
    const QImage image = window_->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    const int x = static_cast<int>(w->geometry().center().x() * dpr);
    const int y = static_cast<int>(w->y() * dpr);
    // The row below is tried too, because at fractional scale the top line can land one device
    // pixel lower.
    return image.pixelColor(x, y) == QColor(Qt::red) || image.pixelColor(x, y + 1) == QColor(Qt::red);
  };
  for (QWidget* focused : widgets) {
    focused->setFocus();
    // Exactly the focused widget's frame is red, for both boxes and for the QPlainTextEdit alike.
    for (QWidget* w : widgets) QCOMPARE(frameIsRed(w), w == focused);
  }
  for (QWidget* w : widgets) w->setStyle(nullptr);
}

// A huge text is laid out in idle time after it is shown, the scroll bar starting from an
// estimate; the range never changes under a dragged thumb, and once laid out it is exact.
void TextBoxTest::scrollBarBecomesExactButNotWhileDragged() {
  // Short lines first make the early estimate far too high.
  std::string text;
  // 200,000 two-byte lines, then 200,000 "word " on a single line that must wrap into many rows.
  for (int i = 0; i < 200'000; ++i) text += "a\n";
  for (int i = 0; i < 200'000; ++i) text += "word ";
  box_->setText(text);
  QScrollBar* bar = box_->verticalScrollBar();
  const int estimate = bar->maximum();
  // While the thumb is held, the 300 ms of idle layout must not change the range under it.
  bar->setSliderDown(true);
  QTest::qWait(300);
  QCOMPARE(bar->maximum(), estimate);
  bar->setSliderDown(false);
  // QTRY_VERIFY polls until idle layout has replaced the estimate.
  QTRY_VERIFY(bar->maximum() != estimate);
  // Exact now: the last row shows the text's end when the bar is at its end.
  bar->setValue(bar->maximum());
  // Moving the caret to the end brings it into view; with exact rows that means the bar is still
  // at its maximum.
  box_->setCursorPosition(text.size());
  QCOMPARE(bar->value(), bar->maximum());
  const int exact = bar->maximum();
  // Further idle time must leave the exact range alone.
  QTest::qWait(100);
  QCOMPARE(bar->maximum(), exact);
}

// A jump far into a huge text just set shows that place at once, before the rows leading to
// it are laid out; typing there works, and when the layout catches up in idle time the view
// stays where it was (while the thumb is held, it waits).
void TextBoxTest::jumpIntoHugeTextKeepsItsPlace_data() {
  QTest::addColumn<QByteArray>("head");  // a first MiB unlike the rest misleads the estimates
  QTest::addColumn<QByteArray>("unit");
  QTest::addColumn<double>("at");  // where the caret is put, as a fraction of the text
  // Random Base64 (a repeated piece could wrap in the same phase forever, so that rows laid out
  // from a wrong start never meet the right ones).
  QByteArray base64(1 << 16, 'A');
  // A fixed seed builds the same text on every run.
  std::mt19937 rng(7);
  // Each byte is drawn from the 64-character Base64 alphabet.
  for (char& c : base64) c = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[rng() % 64];
  QTest::newRow("one character, end") << QByteArray() << QByteArray("A") << 1.0;
  QTest::newRow("Base64, end") << QByteArray() << base64 << 1.0;
  QTest::newRow("lines, end") << QByteArray() << QByteArray("a line of words\r\n") << 1.0;
  QTest::newRow("short lines first, then Base64") << QByteArray("a\n") << base64 << 0.75;
  QTest::newRow("long line first, then short lines") << QByteArray("W") << QByteArray("ab\n") << 0.6;
}

void TextBoxTest::jumpIntoHugeTextKeepsItsPlace() {
  QFETCH(QByteArray, head);
  QFETCH(QByteArray, unit);
  QFETCH(double, at);
  std::string text;
  text.reserve(24 << 20);
  // The head is repeated until the first MiB is filled, then the unit until the text reaches 24
  // MiB.
  while (!head.isEmpty() && text.size() < (1u << 20))
    text.append(head.constData(), static_cast<std::size_t>(head.size()));
  while (text.size() < (24u << 20)) {
    text.append(unit.constData(), static_cast<std::size_t>(unit.size()));
    // Rotating the unit by one byte after each copy makes consecutive copies differ, e.g. "ab\n"
    // then "b\na" then "\nab".
    if (unit.size() > 1) std::rotate(unit.begin(), unit.begin() + 1, unit.end());
  }
  const std::size_t size = text.size();
  // Caret offset as a fraction of the final size; for 1.0 it is the text's end.
  const auto pos = static_cast<std::size_t>(static_cast<double>(size) * at);
  // The bar showing up later would wrap everything again, narrower: not what is tried here.
  box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box_->setFocus();
  box_->setText(std::move(text));
  QScrollBar* bar = box_->verticalScrollBar();
  // The end rows use Ctrl+End, the key path; the others set the caret directly.
  if (at == 1.0) {
    QTest::keyClick(box_, Qt::Key_End, Qt::ControlModifier);
  } else {
    box_->setCursorPosition(pos);
  }
  QCOMPARE(box_->cursorPosition(), pos);
  const QRect caret = box_->cursorRect();
  QVERIFY(box_->viewport()->rect().contains(caret));
  // Typing at the jumped-to place must insert exactly there, and the caret must not move on
  // screen.
  QTest::keyClicks(box_, "Z");
  QCOMPARE(box_->text().size(), size + 1);
  QCOMPARE(box_->text()[pos], 'Z');
  QCOMPARE(box_->cursorRect().y(), caret.y());

  // With the thumb held, idle layout must neither change the range nor move the caret's row.
  bar->setSliderDown(true);
  const int heldMaximum = bar->maximum();
  QTest::qWait(200);
  QCOMPARE(bar->maximum(), heldMaximum);
  QCOMPARE(box_->cursorRect().y(), caret.y());
  bar->setSliderDown(false);
  // Laying out 24 MiB may take long, hence the 20-second limit.
  QTRY_VERIFY_WITH_TIMEOUT(!box_->idleWorkPending(), 20'000);
  // Laid out from the start now: the caret's row is exact, and still where it was drawn.
  QCOMPARE(box_->cursorRect().y(), caret.y());
  QTest::keyClick(box_, Qt::Key_End, Qt::ControlModifier);
  // With exact layout Ctrl+End and Ctrl+Home take the bar to its two ends.
  QCOMPARE(bar->value(), bar->maximum());
  QTest::keyClick(box_, Qt::Key_Home, Qt::ControlModifier);
  QCOMPARE(bar->value(), 0);
}

void TextBoxTest::textChangedAndPlainTextProperty() {
  QSignalSpy spy(box_, &ui::TextBox::textChanged);
  // The property takes a QString and stores it in the code page, emitting textChanged once.
  box_->setProperty("plainText", QStringLiteral("a€\r\nb"));
  QCOMPARE(box_->text(), "a\x80\r\nb"s);
  QCOMPARE(spy.count(), 1);
  // Setting the text left the caret at 0, so z lands first; the property reads the text back as
  // characters.
  QTest::keyClicks(box_, "z");
  QCOMPARE(spy.count(), 2);
  QCOMPARE(box_->property("plainText").toString(), QStringLiteral("za€\r\nb"));
  // plainText is the class's USER property, the one Qt's generic editors read and write.
  const QMetaProperty user = box_->metaObject()->userProperty();
  QCOMPARE(QString::fromLatin1(user.name()), QStringLiteral("plainText"));
}

void TextBoxTest::standardKeysUndoRedoSelectAll() {
  box_->setText("start "s);
  QTest::keyClick(box_, Qt::Key_End);
  QTest::keyClicks(box_, "abc");
  // The three typed keys form one step, so Undo removes all of "abc".
  pressStandardKey(box_, QKeySequence::Undo);
  QCOMPARE(box_->text(), "start "s);
  pressStandardKey(box_, QKeySequence::Redo);
  QCOMPARE(box_->text(), "start abc"s);
  pressStandardKey(box_, QKeySequence::SelectAll);
  QTest::keyClicks(box_, "x");
  QCOMPARE(box_->text(), "x"s);
  // Select All followed by typing is undone in one step, back to "start abc".
  pressStandardKey(box_, QKeySequence::Undo);
  QCOMPARE(box_->text(), "start abc"s);
}

// Ctrl+Y is already a standard Redo key in the Windows key scheme, which the offscreen platform
// uses; the X11 scheme (the rerun on a virtual X server) has only Ctrl+Shift+Z, so there the
// box's own binding is what makes Ctrl+Y redo.
void TextBoxTest::ctrlYRedoesBeforeWindowShortcuts() {
  // A window-wide Ctrl+Y shortcut that the box must win while it has focus.
  auto* windowAction = new QAction(window_.get());
  windowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
  window_->addAction(windowAction);
  QSignalSpy triggered(windowAction, &QAction::triggered);
  QTest::keyClicks(box_, "abc");
  pressStandardKey(box_, QKeySequence::Undo);
  QCOMPARE(box_->text(), ""s);
  QTest::keyClick(box_, Qt::Key_Y, Qt::ControlModifier);
  QCOMPARE(box_->text(), "abc"s);
  pressStandardKey(box_, QKeySequence::Undo);
  QTest::keyClick(box_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(box_->text(), "abc"s);
  // Neither redo key reached the window's action while the box had focus.
  QCOMPARE(triggered.count(), 0);
  other_->setFocus();  // outside the box the window's shortcut works
  // Focus is now outside box_, so the window's shortcut gets Ctrl+Y.
  QTest::keyClick(button_, Qt::Key_Y, Qt::ControlModifier);
  QCOMPARE(triggered.count(), 1);
}

void TextBoxTest::keyboardMoves_data() {
  QTest::addColumn<std::string>("text");
  QTest::addColumn<int>("from");
  QTest::addColumn<Key>("key");
  QTest::addColumn<int>("anchor");
  QTest::addColumn<int>("caret");
  // Offsets: "foo" 0 to 2, space 3, "bar" 4 to 6, CR LF 7 to 8, "foo" 9 to 11, space 12, "qux" 13
  // to 15, end 16; e.g. the next line from 2 lands at 9 + 2 = 11.
  const std::string words = "foo bar\r\nfoo qux";  // lines alike, so columns line up
  QTest::newRow("next word") << words << 0 << Key::MoveToNextWord << 4 << 4;
  QTest::newRow("previous word") << words << 6 << Key::MoveToPreviousWord << 4 << 4;
  QTest::newRow("select next word") << words << 0 << Key::SelectNextWord << 0 << 4;
  QTest::newRow("select previous char over CR LF") << words << 9 << Key::SelectPreviousChar << 9 << 7;
  QTest::newRow("end of line stops before CR LF") << words << 1 << Key::MoveToEndOfLine << 7 << 7;
  QTest::newRow("select to start of line") << words << 12 << Key::SelectStartOfLine << 12 << 9;
  QTest::newRow("end of document") << words << 0 << Key::MoveToEndOfDocument << 16 << 16;
  QTest::newRow("select to start of document") << words << 12 << Key::SelectStartOfDocument << 12 << 0;
  QTest::newRow("next line") << words << 2 << Key::MoveToNextLine << 11 << 11;
  QTest::newRow("select previous line") << words << 11 << Key::SelectPreviousLine << 11 << 2;
}

void TextBoxTest::keyboardMoves() {
  QFETCH(std::string, text);
  QFETCH(int, from);
  QFETCH(Key, key);
  QFETCH(int, anchor);
  QFETCH(int, caret);
  box_->setText(text);
  box_->setCursorPosition(static_cast<std::size_t>(from));
  pressStandardKey(box_, key);
  // Shift-moves keep the anchor where the caret started; plain moves bring it along.
  QCOMPARE(box_->anchorPosition(), static_cast<std::size_t>(anchor));
  QCOMPARE(box_->cursorPosition(), static_cast<std::size_t>(caret));
}

void TextBoxTest::upDownKeepTheColumn() {
  box_->setText("abcdef\nab\nabcdef"s);
  box_->setCursorPosition(5);
  QTest::keyClick(box_, Qt::Key_Down);
  QCOMPARE(box_->cursorPosition(), 9u);  // the short line's end
  QTest::keyClick(box_, Qt::Key_Down);
  QCOMPARE(box_->cursorPosition(), 15u);  // back in the first column
  QTest::keyClick(box_, Qt::Key_Up, Qt::ShiftModifier);
  QCOMPARE(box_->anchorPosition(), 15u);
  QCOMPARE(box_->cursorPosition(), 9u);
}

void TextBoxTest::clipboardRoundTripKeepsBytes() {
  // Every kind of line end, NUL, NBSP, 0x80, 0x81 and a tab, so copy, cut and paste are checked on
  // bytes that are easy to lose.
  const std::string bytes = "a\r\nb\rc\nd\0e\xA0\x80\x81\t"s;
  box_->setText(bytes);
  pressStandardKey(box_, Key::SelectAll);
  pressStandardKey(box_, Key::Copy);
  // Copy hands over characters: 0x80 becomes the euro sign and 0x81 becomes U+0081, so the bytes
  // can be rebuilt.
  QCOMPARE(QGuiApplication::clipboard()->text(),
           QStringLiteral("a\r\nb\rc\nd") + QChar(0) + QStringLiteral("e\u00A0€\u0081\t"));
  pressStandardKey(box_, Key::Cut);
  QCOMPARE(box_->text(), ""s);
  pressStandardKey(box_, Key::Paste);
  QCOMPARE(box_->text(), bytes);
  // The first paste left the caret at its end, so the second appends.
  pressStandardKey(box_, Key::Paste);
  QCOMPARE(box_->text(), bytes + bytes);
}

void TextBoxTest::pasteConvertsIntoCodePage() {
  box_->setText("[]"s);
  box_->setCursorPosition(1);
  QGuiApplication::clipboard()->setText(QStringLiteral("a中😀€\r\n"));
  box_->paste();
  // Six bytes go in at 1: a, two '?' for the CJK character and the emoji, 0x80, CR LF; the caret
  // follows them at 7.
  QCOMPARE(box_->text(), "[a??\x80\r\n]"s);
  QCOMPARE(box_->cursorPosition(), 7u);
}

void TextBoxTest::mouseSelects() {
  box_->setText("alpha beta gamma\nsecond line"s);
  QWidget* vp = box_->viewport();
  // A point just inside a character's left edge, which places the caret before it.
  const auto at = [&](std::size_t offset) {
    const QRect r = box_->characterRect(offset);
    return QPoint(r.left() + 1, r.center().y());
  };
  QTest::mousePress(vp, Qt::LeftButton, {}, at(1));
  QTest::mouseMove(vp, at(8));
  // Dragging from 1 to 8 selects offsets 1 to 7.
  QTest::mouseRelease(vp, Qt::LeftButton, {}, at(8));
  QCOMPARE(box_->selectedText(), "lpha be"s);
  // A Shift-click extends from the same anchor, to 12.
  QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, at(12));
  QCOMPARE(box_->selectedText(), "lpha beta g"s);
  // A double click at 7 selects the word "beta" around it.
  QTest::mouseDClick(vp, Qt::LeftButton, {}, at(7));
  QCOMPARE(box_->selectedText(), "beta"s);
  // The line selected includes its LF.
  QTest::mouseClick(vp, Qt::LeftButton, {}, at(7));  // the third click of a triple click
  QCOMPARE(box_->selectedText(), "alpha beta gamma\n"s);
  // Waiting past the double-click interval makes the next click a single one, which drops the
  // selection.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  QTest::mouseClick(vp, Qt::LeftButton, {}, at(20));
  QVERIFY(!box_->hasSelectedText());
  QCOMPARE(box_->cursorPosition(), 20u);
}

void TextBoxTest::primarySelectionAndMiddleClick() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Only platforms with a primary selection, such as X11, can run this.
  if (!clipboard->supportsSelection()) QSKIP("this platform has no primary selection");
  box_->setText("hello world"s);
  QWidget* vp = box_->viewport();
  const QRect w = box_->characterRect(6);
  const QRect end = box_->characterRect(10);
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(w.left() + 1, w.center().y()));
  QTest::mouseMove(vp, QPoint(end.right() + 20, end.center().y()));
  // Dragging past the end of the row selects up to the text's end, offsets 6 to 11.
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(end.right() + 20, end.center().y()));
  QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("world"));
  // A middle click inserts the primary selection where it lands, before offset 0, without moving
  // the selection itself.
  QTest::mouseClick(vp, Qt::MiddleButton, {}, QPoint(box_->characterRect(0).left() + 1, w.center().y()));
  QCOMPARE(box_->text(), "worldhello world"s);
}

void TextBoxTest::dropEntersCodePage() {
  box_->setText("[]"s);
  QMimeData mime;
  mime.setText(QStringLiteral("é中€"));
  const QRect r = box_->characterRect(1);
  const QPointF at(r.left() + 1, r.center().y());
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box_->viewport(), &enter);
  // The box must accept the drag on entry, or the drop would never be delivered.
  QVERIFY(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box_->viewport(), &drop);
  QVERIFY(drop.isAccepted());
  QCOMPARE(box_->text(), "[\xE9?\x80]"s);
  // The dropped text is inserted at offset 1 in code page bytes and left selected.
  QCOMPARE(box_->selectedText(), "\xE9?\x80"s);
}

void TextBoxTest::keyboardEdits_data() {
  QTest::addColumn<int>("anchor");
  QTest::addColumn<int>("caret");
  QTest::addColumn<Key>("key");
  QTest::addColumn<std::string>("result");
  // On "one two\r\nthree"
  QTest::newRow("delete start of word") << 6 << 6 << Key::DeleteStartOfWord << "one o\r\nthree"s;
  QTest::newRow("delete end of word") << 4 << 4 << Key::DeleteEndOfWord << "one \r\nthree"s;
  QTest::newRow("delete selection") << 2 << 5 << Key::Delete << "onwo\r\nthree"s;
  QTest::newRow("delete line break") << 7 << 7 << Key::Delete << "one twothree"s;
  // Offsets: "one" 0 to 2, space 3, "two" 4 to 6, CR LF 7 to 8, "three" 9 to 13; cutting 4 to 11
  // removes "two\r\nth", and Delete at 7 takes the whole pair.
  QTest::newRow("cut selection") << 4 << 11 << Key::Cut << "one ree"s;
}

void TextBoxTest::keyboardEdits() {
  QFETCH(int, anchor);
  QFETCH(int, caret);
  QFETCH(Key, key);
  QFETCH(std::string, result);
  box_->setText("one two\r\nthree"s);
  box_->setSelection(static_cast<std::size_t>(anchor), static_cast<std::size_t>(caret));
  pressStandardKey(box_, key);
  QCOMPARE(box_->text(), result);
  // Each edit, cut included, is undone in one step.
  pressStandardKey(box_, Key::Undo);
  QCOMPARE(box_->text(), "one two\r\nthree"s);
}

void TextBoxTest::contextMenuHasStandardActions() {
  box_->setText("abc"s);
  std::unique_ptr<QMenu> menu(box_->createStandardContextMenu());
  QStringList names;
  QStringList enabled;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    names << a->objectName();
    if (a->isEnabled()) enabled << a->objectName();
  }
  // Object names of every non-separator action, in menu order.
  QCOMPARE(names, QStringList({"edit-undo", "edit-redo", "edit-cut", "edit-copy", "edit-paste", "edit-delete",
                               "select-all"}));
  // New text, no selection and no undo history: with the clipboard empty, Select All is the only
  // enabled action.
  QGuiApplication::clipboard()->clear();
  menu.reset(box_->createStandardContextMenu());
  enabled.clear();
  for (QAction* a : menu->actions()) {
    if (!a->isSeparator() && a->isEnabled()) enabled << a->objectName();
  }
  QCOMPARE(enabled, QStringList({"select-all"}));
  box_->setSelection(0, 2);
  // Typing over the selection creates undo history; redo stays disabled, as nothing was undone.
  QTest::keyClicks(box_, "x");
  QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
  box_->setSelection(0, 1);
  menu.reset(box_->createStandardContextMenu());
  enabled.clear();
  for (QAction* a : menu->actions()) {
    if (!a->isSeparator() && a->isEnabled()) enabled << a->objectName();
  }
  QCOMPARE(enabled,
           QStringList({"edit-undo", "edit-cut", "edit-copy", "edit-paste", "edit-delete", "select-all"}));
}

namespace {
void trigger(ui::TextBox* box, const char* name) {
  std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
  // Looked up by object name; if missing or disabled, QVERIFY2 fails the test and returns from
  // this helper.
  QAction* action = menu->findChild<QAction*>(QLatin1String(name));
  QVERIFY2(action != nullptr && action->isEnabled(), name);
  action->trigger();
}
}  // namespace

void TextBoxTest::contextMenuActionsWork() {
  box_->setText("one two"s);
  trigger(box_, "select-all");
  QCOMPARE(box_->selectedText(), "one two"s);
  box_->setSelection(0, 4);
  trigger(box_, "edit-copy");
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one "));
  // The selection 0 to 4 is still there after the copy, so the cut removes "one ".
  trigger(box_, "edit-cut");
  QCOMPARE(box_->text(), "two"s);
  box_->setCursorPosition(3);
  trigger(box_, "edit-paste");
  QCOMPARE(box_->text(), "twoone "s);
  box_->setSelection(0, 3);
  trigger(box_, "edit-delete");
  QCOMPARE(box_->text(), "one "s);
  // Undo reverts only the last delete, and redo repeats it.
  trigger(box_, "edit-undo");
  QCOMPARE(box_->text(), "twoone "s);
  trigger(box_, "edit-redo");
  QCOMPARE(box_->text(), "one "s);
}

void TextBoxTest::contextMenuEventPopsUpMenu() {
  box_->setText("abc"s);
  const QPoint pos = box_->viewport()->rect().center();
  // A mouse-reason event at the viewport's centre, with matching local and global positions.
  QContextMenuEvent event(QContextMenuEvent::Mouse, pos, box_->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(box_->viewport(), &event);
  // The box must show its menu as the active popup.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QVERIFY(menu != nullptr);
  QAction* selectAll = menu->findChild<QAction*>(QStringLiteral("select-all"));
  QVERIFY(selectAll != nullptr);
  selectAll->trigger();
  // Closing the popup leaves no menu behind for the next test.
  menu->close();
  QCOMPARE(box_->selectedText(), "abc"s);
}

void TextBoxTest::inputMethodCommitEntersCodePage() {
  // A commit with no preedit, as an input method sends when it finishes a composition.
  QInputMethodEvent event(QString(), {});
  event.setCommitString(QStringLiteral("é中€"));
  QApplication::sendEvent(box_, &event);
  QCOMPARE(box_->text(), "\xE9?\x80"s);
  // The surrounding text reports the stored bytes as characters, so 中 reads back as '?', and the
  // caret is after all three.
  QCOMPARE(box_->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("é?€"));
  QCOMPARE(box_->inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
}

namespace {
// Ways text enters the box.
enum Route { Typed, Pasted, Composed, Dropped };
}  // namespace

void TextBoxTest::enteredTextIsComposed_data() {
  QTest::addColumn<int>("route");
  QTest::addColumn<QString>("entered");
  QTest::addColumn<std::string>("bytes");
  // e followed by a combining acute accent.
  const QString eAcute = QStringLiteral("e\u0301");
  QTest::newRow("typed e + acute") << int{Typed} << eAcute << "\xE9"s;
  QTest::newRow("pasted e + acute") << int{Pasted} << eAcute << "\xE9"s;
  QTest::newRow("composed e + acute") << int{Composed} << eAcute << "\xE9"s;
  QTest::newRow("dropped e + acute") << int{Dropped} << eAcute << "\xE9"s;
  QTest::newRow("typed n + tilde") << int{Typed} << QStringLiteral("n\u0303") << "\xF1"s;
  QTest::newRow("pasted A + ring in a word")
      << int{Pasted} << QStringLiteral("A\u030Angstr\u00F6m") << "\xC5ngstr\xF6m"s;
  QTest::newRow("pasted already composed") << int{Pasted} << QStringLiteral("caf\u00E9") << "caf\xE9"s;
  // With no single composed letter in the code page, the combining mark becomes its own '?' after
  // the q.
  QTest::newRow("pasted mark with no composed letter") << int{Pasted} << QStringLiteral("q\u0301") << "q?"s;
  QTest::newRow("typed mark alone") << int{Typed} << QStringLiteral("\u0301") << "?"s;
}

void TextBoxTest::enteredTextIsComposed() {
  QFETCH(int, route);
  QFETCH(QString, entered);
  QFETCH(std::string, bytes);
  box_->setText("[]"s);
  box_->setCursorPosition(1);
  // Same text and place each time; only the way in differs, which checks that every route composes
  // before converting.
  switch (route) {
    case Typed: typeCharacter(box_, entered); break;
    case Pasted:
      QGuiApplication::clipboard()->setText(entered);
      pressStandardKey(box_, Key::Paste);
      break;
    case Composed: {
      QInputMethodEvent event(QString(), {});
      event.setCommitString(entered);
      QApplication::sendEvent(box_, &event);
      break;
    }
    case Dropped: {
      QMimeData mime;
      mime.setText(entered);
      const QRect r = box_->characterRect(1);
      const QPointF at(r.left() + 1, r.center().y());
      QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(box_->viewport(), &enter);
      QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(box_->viewport(), &drop);
      break;
    }
  }
  QCOMPARE(box_->text(), "[" + bytes + "]");
}

void TextBoxTest::longLineWrapsAndScrollsToCaret() {
  std::string line(20000, 'A');
  // A repeating 8-character pattern with no spaces, so rows can only break where the width runs
  // out.
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = "QUJDRA=="[i % 8];
  box_->setText(line);
  const QScrollBar* bar = box_->verticalScrollBar();
  // The line must wrap into far more rows than fit, so the bar has range and starts at the top.
  QVERIFY(bar->maximum() > 10);
  QCOMPARE(bar->value(), 0);
  pressStandardKey(box_, Key::MoveToEndOfDocument);
  QCOMPARE(box_->cursorPosition(), line.size());
  QCOMPARE(bar->value(), bar->maximum());
  // After Ctrl+End the caret is scrolled into view at the bottom.
  QVERIFY(box_->viewport()->rect().contains(box_->cursorRect()));
  // Rows fill the width: every character lies inside the viewport.
  for (std::size_t offset = line.size() - 200; offset < line.size(); offset += 7) {
    QVERIFY(box_->viewport()->rect().contains(box_->characterRect(offset)));
  }
  QTest::keyClicks(box_, "xyz");
  QCOMPARE(box_->text(), line + "xyz");
  // Typing at the end keeps the view at the bottom as the line grows.
  QCOMPARE(bar->value(), bar->maximum());
}

void TextBoxTest::lineBreaksStartRows() {
  box_->setText("a\r\nb\rc\nd"s);
  // Offsets: a 0, CR LF 1 to 2, b 3, lone CR 4, c 5, LF 6, d 7.
  const int row0 = box_->characterRect(0).top();
  QVERIFY(box_->characterRect(3).top() > row0);                          // after CR LF
  QCOMPARE(box_->characterRect(4).top(), box_->characterRect(3).top());  // lone CR stays
  QVERIFY(box_->characterRect(7).top() > box_->characterRect(5).top());  // after LF
}

void TextBoxTest::controlCodesAreVisible_data() {
  QTest::addColumn<int>("code");
  // Each code, written before two spaces, must draw some ink inside its own character rectangle.
  for (const int code : {0x00, 0x01, 0x0D, 0x1B, 0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xAD}) {
    QTest::addRow("0x%02X", code) << code;
  }
}

void TextBoxTest::controlCodesAreVisible() {
  QFETCH(int, code);
  box_->setText(std::string(1, static_cast<char>(code)) + "  ");
  other_->setFocus();  // no caret in the picture
  const QRect r = box_->characterRect(0);
  // The character must take up width, not collapse to nothing.
  QVERIFY(r.width() > 1);
  const QImage image = box_->viewport()->grab().toImage();
  const QColor base = box_->palette().color(QPalette::Base);
  bool inked = false;
  for (int y = r.top(); y <= r.bottom() && !inked; ++y) {
    // Any pixel in the character's rectangle other than the base colour counts as ink.
    for (int x = r.left(); x <= r.right() && !inked; ++x) inked = image.pixelColor(x, y) != base;
  }
  QVERIFY(inked);
}

QTEST_MAIN(TextBoxTest)
#include "text_box_test.moc"
