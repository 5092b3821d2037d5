// The real window, driven as a user drives it: clicks, keys and the About box.
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "support/allocation_limit.h"
#include "ui/commands.h"
#include "ui/frm_main.h"
#include "ui/textbox/text_box.h"

namespace {

// Records the application's override cursor (-1 for none) each time a box is painted after
// its text changed.
class CursorAtPaint : public QObject {
 public:
  // Filters the viewport's events, since the viewport is where the box paints, and records only
  // once textChanged has fired, so paints from before the click are ignored.
  explicit CursorAtPaint(ui::TextBox* box) {
    box->viewport()->installEventFilter(this);
    connect(box, &ui::TextBox::textChanged, this, [this] { changed_ = true; });
  }
  std::vector<int> shapes;

 protected:
  // Returns false so the paint still reaches the viewport; the override cursor is sampled as each
  // paint arrives, -1 when none is set.
  bool eventFilter(QObject*, QEvent* event) override {
    if (changed_ && event->type() == QEvent::Paint) {
      const QCursor* cursor = QGuiApplication::overrideCursor();
      shapes.push_back(cursor != nullptr ? static_cast<int>(cursor->shape()) : -1);
    }
    return false;
  }

 private:
  bool changed_ = false;
};

// The controls' rectangles at the toolkit's default font, in the client area of 489 x 388.
struct Placement {
  const char* name;
  QRect geometry;
};
// Each rectangle is left, top, width, height at the default font. controls compares them exactly,
// checkScaledLayout after scaling; controls_data pairs each entry with the caption at the same
// index, so the order matters.
constexpr Placement kPlacements[] = {
    {"txtDecrypt", {72, 32, 393, 145}},
    {"txtEncrypt", {72, 184, 393, 145}},
    {"cmdEncryptDecrypt", {72, 344, 297, 33}},
    {"Command1", {376, 344, 89, 33}},
    {"Label1", {8, 32, 73, 17}},
    {"Label2", {8, 184, 73, 25}},
};
// The client area's size at the default font, the base that checkScaledLayout scales from.
constexpr QSize kClientSize(489, 388);

// What the About box showed, read while it is open, and whether it was closed with OK.
struct AboutBox {
  QString title, text;
  // Filled by the timer callback in readAboutBox; closed stays false when no modal message box was
  // active when it ran.
  bool onlyOk = false, noIcon = false, selectable = false, closed = false;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Drives the real main window. init opens and activates a new one before each test and cleanup
// destroys it, so no test sees another's texts, focus or undo history.
class FrmMainTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<ui::frmMain> window_;
  QFont defaultFont_;

  // Stops the whole run with qFatal when no child has the name, so callers use the pointer without
  // checking it.
  template <class T>
  static T* child(QWidget* window, const char* name) {
    auto* found = window->findChild<T*>(QLatin1String(name));
    if (found == nullptr) qFatal("no child %s", name);
    return found;
  }
  template <class T>
  T* child(const char* name) {
    return child<T>(window_.get(), name);
  }
  ui::TextBox* upper() { return child<ui::TextBox>("txtDecrypt"); }
  ui::TextBox* lower() { return child<ui::TextBox>("txtEncrypt"); }
  QMenuBar* menuBar() { return window_->menuBar(); }
  QAction* mnuAbout() { return child<QAction>("mnuAbout"); }
  void clickEncryptDecrypt() { QTest::mouseClick(child<QPushButton>("cmdEncryptDecrypt"), Qt::LeftButton); }
  // Turns a platform standard key such as Undo or Paste into its first key combination and sends
  // it to the widget, so the test follows whatever binding the platform gives it.
  static void keys(QWidget* widget, QKeySequence::StandardKey key) {
    const QKeyCombination k = QKeySequence(key)[0];
    QTest::keyClick(widget, k.key(), k.keyboardModifiers());
  }

  // Returns null when the window is not exposed or activated in time; init and the font tests
  // check for that.
  static std::unique_ptr<ui::frmMain> showWindow() {
    auto window = std::make_unique<ui::frmMain>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
    return window;
  }

  // Keys as the window system delivers them: to the window, which hands them to the focus.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyPress(window_->windowHandle(), key, modifiers);
  }
  void release(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyRelease(window_->windowHandle(), key, modifiers);
  }
  void click(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window_->windowHandle(), key, modifiers);
  }
  // Alt pressed and released with nothing in between, the press without and the release with the
  // Alt modifier set, which is how the tests reach the menu bar by Alt alone.
  void altAlone() {
    press(Qt::Key_Alt);
    release(Qt::Key_Alt, Qt::AltModifier);
  }

  // Runs `open`, which should show the About box, reads the box and closes it with OK.
  AboutBox readAboutBox(const std::function<void()>& open) {
    AboutBox seen;
    // A zero-delay timer fires once the modal box's own event loop runs inside open(); it reads
    // the active modal widget and then clicks OK, which lets open() return. If no message box is
    // active, it returns without reading anything and closed stays false.
    QTimer::singleShot(0, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      seen.title = box->windowTitle();
      seen.text = box->text();
      // OK must be the only button and the only standard button.
      seen.onlyOk = box->buttons().size() == 1 && box->standardButtons() == QMessageBox::Ok;
      seen.noIcon = box->icon() == QMessageBox::NoIcon;
      seen.icon = box->icon();
      // qt_msgbox_label is the object name QMessageBox gives its text label; the text must be
      // selectable by mouse and shown unchanged.
      if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        seen.selectable =
            label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse) && label->text() == box->text();
      }
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      seen.closed = true;
    });
    open();
    return seen;
  }

 private slots:
  // Kept so cleanup can restore the application font that the font tests change.
  void initTestCase() { defaultFont_ = QApplication::font(); }
  void init() {
    window_ = showWindow();
    QVERIFY(window_ != nullptr);
  }
  // The window goes before the font is restored, so the next test's window is built at the default
  // font.
  void cleanup() {
    window_.reset();
    QApplication::setFont(defaultFont_);
  }

  // The client area starts right below the menu bar, equal minimum and maximum sizes fix the
  // window's size, and no maximize button is offered while the close button is.
  void captionAndFixedClientArea() {
    QCOMPARE(window_->objectName(), QStringLiteral("frmMain"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Base 64 Encrypt/Decrypt"));
    QVERIFY(!window_->windowIcon().isNull());
    QWidget* client = window_->centralWidget();
    QCOMPARE(client->size(), QSize(489, 388));
    QCOMPARE(client->y(), window_->menuBar()->geometry().bottom() + 1);
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QVERIFY(!window_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(window_->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  }

  // captions lines up with kPlacements by index; the two boxes have none.
  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    const char* const captions[] = {"", "", "Encrypt/Decrypt", "Exit", "Decrypted:", "Encrypted:"};
    for (std::size_t i = 0; i < std::size(kPlacements); ++i) {
      QTest::newRow(kPlacements[i].name) << kPlacements[i].name << kPlacements[i].geometry << captions[i];
    }
  }
  // Every control is a direct, visible child of the client area at its table rectangle. Buttons
  // are neither default nor auto-default and have no shortcut, labels take no focus, and anything
  // else is a box that starts empty.
  void controls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    auto* widget = child<QWidget>(name.toLatin1().constData());
    QCOMPARE(widget->parentWidget(), window_->centralWidget());
    QCOMPARE(widget->geometry(), geometry);
    QVERIFY(widget->isVisible());
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      QCOMPARE(button->text(), caption);
      QVERIFY(!button->isDefault() && !button->autoDefault());
      QVERIFY(button->shortcut().isEmpty());
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      QCOMPARE(label->text(), caption);
      QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    } else {
      QVERIFY(qobject_cast<ui::TextBox*>(widget)->text().empty());
    }
  }

  void labelsAreBuddiesOfTheirBoxes() {
    QCOMPARE(child<QLabel>("Label1")->buddy(), upper());
    QCOMPARE(child<QLabel>("Label2")->buddy(), lower());
  }

  void screenReaderSeesNamedBoxesAndTheirText_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("name");
    QTest::newRow("upper") << "txtDecrypt"
                           << "Decrypted:";
    QTest::newRow("lower") << "txtEncrypt"
                           << "Encrypted:";
  }
  void screenReaderSeesNamedBoxesAndTheirText() {
    QFETCH(QString, box);
    QFETCH(QString, name);
    auto* widget = child<ui::TextBox>(box.toLatin1().constData());
    // Bytes 0xE9 and 0x80 go into the box; the accessible text must report them as the characters
    // of the expected string below.
    widget->setText("caf\xE9 \x80");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QVERIFY(accessible->textInterface() != nullptr);
    QCOMPARE(accessible->textInterface()->text(0, accessible->textInterface()->characterCount()),
             QStringLiteral("caf\u00E9 \u20AC"));
  }

  // A single action with no submenu, so choosing it opens About directly.
  void menuBarHoldsOnlyAbout() {
    const QList<QAction*> actions = window_->menuBar()->actions();
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions[0]->objectName(), QStringLiteral("mnuAbout"));
    QCOMPARE(actions[0]->text(), QStringLiteral("About Base 64"));
    QVERIFY(actions[0]->menu() == nullptr);
  }

  // Focus starts in the upper box; Tab then goes to the lower box, both buttons and back, never
  // typing a tab into a box, and Backtab from the upper box goes to Command1.
  void tabChain() {
    QCOMPARE(QApplication::focusWidget(), upper());
    const char* const chain[] = {"txtEncrypt", "cmdEncryptDecrypt", "Command1", "txtDecrypt"};
    for (const char* next : chain) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(next));
    }
    QVERIFY(upper()->text().empty() && lower()->text().empty());  // Tab inserted nothing
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String("Command1"));
  }

  // "foo" is typed; the first click puts its Base64 in the lower box and empties the upper one,
  // and the second brings "foo" back.
  void typingAndTwoClicksExchangeTheTexts() {
    QTest::keyClicks(upper(), "foo");
    clickEncryptDecrypt();
    QCOMPARE(upper()->text(), std::string());
    QCOMPARE(lower()->text(), std::string("Zm9v"));
    clickEncryptDecrypt();
    QCOMPARE(upper()->text(), std::string("foo"));
    QCOMPARE(lower()->text(), std::string());
  }

  // replaceUpperText sets every byte value, including ones that typing cannot enter. The 256 bytes
  // encode to 342 characters: 85 full groups of three bytes give 340, and the one byte left over
  // gives 2 more with no padding.
  void everyCodeSurvivesTwoClicks() {
    std::string all;
    for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
    window_->replaceUpperText(all);
    clickEncryptDecrypt();
    QVERIFY(upper()->text().empty());
    QCOMPARE(lower()->text().size(), std::size_t{342});
    clickEncryptDecrypt();
    QVERIFY(upper()->text() == all);
  }

  void aboutShowsTheMessageAndLeavesTheBoxes() {
    upper()->setText("foo");
    lower()->setText("Zm9v");
    // trigger runs the action's handler, which opens the modal box that readAboutBox reads and
    // closes.
    const AboutBox seen = readAboutBox([this] { mnuAbout()->trigger(); });
    QCOMPARE(seen.title, QStringLiteral("Base 64 Encrypt/Decrypt"));
    QCOMPARE(
        seen.text,
        QStringLiteral(
            "For more information about Kelvarro's Rive 64 Rorozoz/Adozeve, please visit " B64ED_TEST_HOMEPAGE
            " "));
    QVERIFY(seen.onlyOk);
    QVERIFY(seen.noIcon);
    QVERIFY(seen.selectable);  // the address can be selected and copied
    QCOMPARE(upper()->text(), std::string("foo"));
    QCOMPARE(lower()->text(), std::string("Zm9v"));
  }

  // Each listed size must be among the icon's sizes, and the icon's pixmap at that size must equal
  // the PNG for it pixel for pixel, both converted to ARGB32 first so that different formats do
  // not fail the comparison.
  void iconInEverySizeShipped() {
    const QIcon icon = window_->windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : {16, 24, 32, 48, 256}) {
      QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
      // Drawn from the picture of that size, not scaled from another one.
      const QImage shipped(QStringLiteral(B64ED_TEST_ICON_DIR "/padlock-%1.png").arg(size));
      QVERIFY(!shipped.isNull());
      QCOMPARE(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32),
               shipped.convertToFormat(QImage::Format_ARGB32));
    }
  }

  // The labels reach into the boxes; a click just inside a box's frame still goes to the box.
  void clickInsideBoxFrameCornerFocusesAndPlacesCaret_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("other");
    QTest::newRow("upper") << "txtDecrypt"
                           << "txtEncrypt";
    QTest::newRow("lower") << "txtEncrypt"
                           << "txtDecrypt";
  }
  // Both boxes are checked, with focus first on the other one, so the click has to move focus as
  // well as the caret.
  void clickInsideBoxFrameCornerFocusesAndPlacesCaret() {
    QFETCH(QString, box);
    QFETCH(QString, other);
    auto* target = child<ui::TextBox>(box.toLatin1().constData());
    target->setText("abc");
    target->setCursorPosition(3);
    child<QWidget>(other.toLatin1().constData())->setFocus();
    // Mouse events as the window system delivers them: the window finds the widget at the point.
    QWidget* client = window_->centralWidget();
    QWindow* window = window_->windowHandle();
    const int frame = target->frameWidth();
    // The first pixel inside the frame belongs to the viewport, and a click there puts the caret
    // before the first character, at 0, although setCursorPosition had left it at 3.
    const QPoint corner = target->geometry().topLeft() + QPoint(frame, frame);
    QCOMPARE(client->childAt(corner), target->viewport());
    // The frame line beside the caption is the box's too: the box is stacked above its label.
    QCOMPARE(client->childAt(target->geometry().topLeft() + QPoint(0, frame + 2)), target);
    // The click goes to the QWindow, so the point is mapped from the client area to window
    // coordinates.
    const QPoint at = client->mapTo(window_.get(), corner);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QCOMPARE(QApplication::focusWidget(), target);
    QCOMPARE(target->cursorPosition(), std::size_t{0});
    // A drag from the first character selects.
    const QPoint past = at + QPoint(200, 0);
    // The press waits 500 ms first, keeping it apart from the click just before.
    QTest::mousePress(window, Qt::LeftButton, {}, at, 500);
    QTest::mouseMove(window, past);
    QTest::mouseRelease(window, Qt::LeftButton, {}, past);
    QCOMPARE(target->selectedText(), std::string("abc"));
    // Outside the boxes the captions are on top.
    const auto* label = child<QLabel>(box == "txtDecrypt" ? "Label1" : "Label2");
    QCOMPARE(client->childAt(label->geometry().topLeft() + QPoint(1, 1)), label);
  }

  void menuBarKeys_data() {
    QTest::addColumn<bool>("byF10");
    QTest::newRow("F10") << true;
    QTest::newRow("Alt alone") << false;
  }
  // enter reaches the menu bar by F10 or by Alt alone, depending on the row; each time the first
  // item must become active, and Escape or the same key again must hand focus back to the box it
  // came from.
  void menuBarKeys() {
    QFETCH(bool, byF10);
    const auto enter = [&] { byF10 ? click(Qt::Key_F10) : altAlone(); };
    QCOMPARE(QApplication::focusWidget(), upper());

    enter();
    QCOMPARE(QApplication::focusWidget(), menuBar());
    QCOMPARE(menuBar()->activeAction(), mnuAbout());
    click(Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), upper());
    QCOMPARE(menuBar()->activeAction(), nullptr);

    // The same key again also goes back; typing then reaches the box as before.
    enter();
    QCOMPARE(QApplication::focusWidget(), menuBar());
    enter();
    QCOMPARE(QApplication::focusWidget(), upper());
    QCOMPARE(menuBar()->activeAction(), nullptr);
    // The letters go to the window, which must route them to the upper box once the menu bar is
    // left.
    for (const char letter : {'a', 'b'}) QTest::keyClick(window_->windowHandle(), letter);
    QCOMPARE(upper()->text(), std::string("ab"));

    // Enter or Space fires the item and the focus comes back where it was.
    child<QPushButton>("Command1")->setFocus();
    // Return and Space each fire About from the menu bar; focus afterwards is on Command1 again,
    // and the window is still visible, so neither key pressed that button.
    for (const Qt::Key fire : {Qt::Key_Return, Qt::Key_Space}) {
      enter();
      const AboutBox seen = readAboutBox([&] { click(fire); });
      QVERIFY(seen.closed);
      QVERIFY(seen.text.startsWith(QStringLiteral("For more information")));
      window_->activateWindow();  // as the window manager does when the box closes
      QVERIFY(QTest::qWaitForWindowActive(window_.get()));
      QCOMPARE(QApplication::focusWidget(), child<QWidget>("Command1"));
      QCOMPARE(menuBar()->activeAction(), nullptr);
    }
    QVERIFY(window_->isVisible());  // the Exit button was focused but never clicked
  }

  // Alt leads to the menu bar only when nothing else happens while it is held: Alt+X and an
  // Alt-click in the lower box both leave focus off the menu bar.
  void altWithAnotherKeyOrClickStaysOffTheMenuBar() {
    press(Qt::Key_Alt);
    click(Qt::Key_X, Qt::AltModifier);
    release(Qt::Key_Alt, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), upper());

    press(Qt::Key_Alt);
    QTest::mouseClick(lower()->viewport(), Qt::LeftButton, Qt::AltModifier, QPoint(5, 5));
    release(Qt::Key_Alt, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), lower());
    QCOMPARE(menuBar()->activeAction(), nullptr);

    // A click while on the menu bar leaves it, and goes where it was aimed.
    click(Qt::Key_F10);
    QCOMPARE(QApplication::focusWidget(), menuBar());
    // The click moves focus to the upper box and leaves no menu item active.
    QTest::mouseClick(upper()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(QApplication::focusWidget(), upper());
    QCOMPARE(menuBar()->activeAction(), nullptr);
  }

  void enterOnFocusedButtonClicksIt_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
  }
  // Runs once for Return and once for keypad Enter, sent to the window as real input. In a box the
  // key types a line break; on the focused Encrypt/Decrypt button it clicks it, so "foo\n" goes to
  // the lower box as Zm9vCg, again with no padding, and focus stays on the button.
  void enterOnFocusedButtonClicksIt() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    upper()->setText("foo");
    // In a box Enter types a line break and clicks nothing: no button is the default.
    upper()->setCursorPosition(3);
    upper()->setFocus();
    click(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(upper()->text(), std::string("foo\n"));
    QVERIFY(lower()->text().empty());

    child<QPushButton>("cmdEncryptDecrypt")->setFocus();
    click(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(lower()->text(), std::string("Zm9vCg"));
    QVERIFY(upper()->text().empty());
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdEncryptDecrypt"));
  }

  // Every control at scale times its rectangle (within the pixel both edges round to), every
  // caption whole and clear of its box, every button as large as its caption needs.
  static void checkScaledLayout(QWidget* window, double scale) {
    QWidget* client = qobject_cast<QMainWindow*>(window)->centralWidget();
    // Allows one pixel either way, since scaled edges round to whole pixels; comparing left, top,
    // right()+1 and bottom()+1 checks both edges of each side, so widths and heights follow.
    const auto near = [scale](int scaled, int base) { return std::abs(scaled - base * scale) <= 1.0; };
    QVERIFY(near(client->width(), kClientSize.width()) && near(client->height(), kClientSize.height()));
    for (const Placement& placement : kPlacements) {
      const QRect geometry = child<QWidget>(window, placement.name)->geometry();
      const QRect& base = placement.geometry;
      QVERIFY2(near(geometry.left(), base.left()) && near(geometry.top(), base.top()) &&
                   near(geometry.right() + 1, base.right() + 1) &&
                   near(geometry.bottom() + 1, base.bottom() + 1),
               placement.name);
    }
    for (const char* name : {"Label1", "Label2"}) {
      const auto* label = child<QLabel>(window, name);
      const QFontMetrics metrics = label->fontMetrics();
      // The caption's width at the label's own font must fit the label.
      const int advance = metrics.horizontalAdvance(label->text());
      QVERIFY2(advance <= label->width(), name);
      // Grown, the captions end clear of the boxes (at scale 1 the default font's colon may
      // touch the frame line).
      if (scale > 1.0) QVERIFY2(label->x() + advance < label->buddy()->x(), name);
      QVERIFY2(metrics.height() <= label->height(), name);
    }
    for (const char* name : {"cmdEncryptDecrypt", "Command1"}) {
      const auto* button = child<QPushButton>(window, name);
      // Each button must be at least its size hint in both directions, so its caption is not cut.
      QVERIFY2(
          button->sizeHint().width() <= button->width() && button->sizeHint().height() <= button->height(),
          name);
    }
  }

  void geometryGrowsWithALargerFont_data() {
    QTest::addColumn<qreal>("points");
    for (const qreal points : {10.0, 11.0, 12.0, 16.0, 24.0})
      QTest::newRow(qPrintable(QString::number(points))) << points;
  }
  void geometryGrowsWithALargerFont() {
    QFETCH(qreal, points);
    QFont font = defaultFont_;
    font.setPointSizeF(points);
    QApplication::setFont(font);
    const auto window = showWindow();
    QVERIFY(window != nullptr);
    // The scale comes from the client width the window chose for this font, and every control must
    // follow that one factor.
    const double scale = window->centralWidget()->width() / double(kClientSize.width());
    QVERIFY(scale >= 1.0);
    checkScaledLayout(window.get(), scale);
    // 73 is Label1's width in kPlacements: when "Decrypted:" is wider than that at this font, the
    // window must have grown.
    if (QFontMetrics(font).horizontalAdvance(QStringLiteral("Decrypted:")) > 73) QVERIFY(scale > 1.0);
  }

  // A font smaller than the default never shrinks the layout: the client size and every rectangle
  // stay exactly as in the table.
  void smallerFontKeepsTheTable() {
    QFont font = defaultFont_;
    font.setPointSizeF(6);
    QApplication::setFont(font);
    const auto window = showWindow();
    QVERIFY(window != nullptr);
    QCOMPARE(window->centralWidget()->size(), kClientSize);
    for (const Placement& placement : kPlacements) {
      QCOMPARE(child<QWidget>(window.get(), placement.name)->geometry(), placement.geometry);
    }
  }

  // A font changed while the window is open (a desktop's settings) lays it out again.
  void fontChangeWhileOpen() {
    QFont font = defaultFont_;
    font.setPointSizeF(16);
    QApplication::setFont(font);
    // QTRY_VERIFY keeps processing events until the font change has laid the open window out
    // again.
    QTRY_VERIFY(window_->centralWidget()->width() > kClientSize.width());
    checkScaledLayout(window_.get(), window_->centralWidget()->width() / double(kClientSize.width()));
    QApplication::setFont(defaultFont_);
    // Going back to the default font must restore the table exactly, not just a close scale.
    QTRY_COMPARE(window_->centralWidget()->size(), kClientSize);
    for (const Placement& placement : kPlacements) {
      QCOMPARE(child<QWidget>(placement.name)->geometry(), placement.geometry);
    }
  }

  // After a click, undo in each box brings back what the box held before, byte for byte, and
  // the steps before it; redo brings the click's result back.
  void clickIsOneUndoStepInEachBox() {
    std::string all;
    for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
    // Every byte value twice with CR LF between them, put in by setText, so the upper box has no
    // typed step before the click.
    const std::string plain = all + "\r\n" + all;
    upper()->setText(plain);
    lower()->setFocus();
    // Typed, so the lower box has a typing step of its own before the click.
    QTest::keyClicks(lower(), "Zm9vYmFy=");
    clickEncryptDecrypt();
    const std::string encoded = codec::base64_encodetest2(plain);
    QCOMPARE(lower()->text(), encoded);
    QCOMPARE(upper()->text(), std::string("foobar"));

    // One undo in each box takes back the whole click in that box; Ctrl+Shift+Z, sent directly,
    // then redoes it.
    keys(lower(), QKeySequence::Undo);
    QCOMPARE(lower()->text(), std::string("Zm9vYmFy="));
    keys(upper(), QKeySequence::Undo);
    QVERIFY(upper()->text() == plain);
    QTest::keyClick(lower(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(lower()->text(), encoded);
    QTest::keyClick(upper(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(upper()->text(), std::string("foobar"));

    // The first undo takes back the click again, the second the typing, which leaves the box
    // empty.
    keys(lower(), QKeySequence::Undo);
    keys(lower(), QKeySequence::Undo);  // the typing
    QCOMPARE(lower()->text(), std::string());
  }

  void clickWithoutMemoryKeepsBothTexts() {
    const std::string plain(600'000, 'p');
    upper()->setText(plain);
    lower()->setFocus();
    QTest::keyClicks(lower(), "Zm9v");
    const test_support::AllocationLimit limit(700'000);  // the encoded text needs 800 000 bytes
    // The click's conversion runs with one allocation refused, and the warning box it shows is
    // read and closed.
    const AboutBox shown = readAboutBox([this] { clickEncryptDecrypt(); });
    QCOMPARE(limit.refused(), 1);
    QCOMPARE(shown.text, QString::fromUtf8(ui::kConversionOutOfMemory));
    QCOMPARE(shown.icon, QMessageBox::Warning);
    QVERIFY(upper()->text() == plain);
    QCOMPARE(lower()->text(), std::string("Zm9v"));
    // Undo still takes back the typing, so the failed click left no step in the lower box.
    keys(lower(), QKeySequence::Undo);
    QCOMPARE(lower()->text(), std::string());
  }

  // The click reads the boxes where they lie: the only allocation as large as a text is the
  // encoded result, so a copy of either text would be refused here.
  void clickCopiesNeitherText() {
    const std::string plain(600'000, 'p');
    const std::string base64 = codec::base64_encodetest2(std::string(450'000, 'b'));  // 600 000 characters
    upper()->setText(plain);
    lower()->setText(base64);
    AboutBox shown;
    {
      const test_support::AllocationLimit limit(599'999, 1);  // the encoded text (800 000 bytes) passes
      shown = readAboutBox([this] { clickEncryptDecrypt(); });
      QCOMPARE(limit.refused(), 0);
    }
    // No box was shown, so the click raised no error under the limit.
    QVERIFY(!shown.closed);
    QCOMPARE(lower()->text(), codec::base64_encodetest2(plain));
    QCOMPARE(upper()->text(), std::string(450'000, 'b'));
  }

  // Between begin and commit both replacements are only readied, so a failing second one
  // leaves the first box as it was too.
  void replacementsHeldBackTogether() {
    upper()->setText("foo");
    lower()->setText("Zm9v");
    std::string big(98'000, '\n');
    window_->beginReplacements();
    // Only readied inside the bracket: the lower box still holds its old text until commit.
    window_->replaceLowerText("changed");
    {
      const test_support::AllocationLimit limit(2'000);  // the big text's rows do not fit
      QVERIFY_THROWS_EXCEPTION(std::bad_alloc, window_->replaceUpperText(std::move(big)));
    }
    // Cancelling drops the readied lower text and leaves no undo step in the lower box.
    window_->cancelReplacements();
    QCOMPARE(upper()->text(), std::string("foo"));
    QCOMPARE(lower()->text(), std::string("Zm9v"));
    QVERIFY(!lower()->isUndoAvailable());

    window_->beginReplacements();
    window_->replaceLowerText("a");
    window_->replaceUpperText("b");
    // Still the old text: inside a bracket the replacements wait for commit.
    QCOMPARE(lower()->text(), std::string("Zm9v"));
    window_->commitReplacements();
    QCOMPARE(lower()->text(), std::string("a"));
    QCOMPARE(upper()->text(), std::string("b"));
    // Outside a bracket a replacement takes effect at once.
    window_->replaceLowerText("at once");
    QCOMPARE(lower()->text(), std::string("at once"));
  }

  void pasteWithoutMemoryKeepsTheText() {
    upper()->setText("kept");
    upper()->setFocus();
    // The clipboard holds 200 000 characters, twice the allocation limit set below.
    QGuiApplication::clipboard()->setText(QString(200'000, QLatin1Char('x')));
    AboutBox shown;
    {
      const test_support::AllocationLimit limit(100'000);
      shown = readAboutBox([this] { keys(upper(), QKeySequence::Paste); });
      QVERIFY(limit.refused() > 0);
    }
    QCOMPARE(shown.text,
             QStringLiteral("There was not enough memory to paste the text. The box keeps its text."));
    QCOMPARE(shown.icon, QMessageBox::Warning);
    // The paste failed with a warning, and the box keeps its text.
    QCOMPARE(upper()->text(), std::string("kept"));
  }

  // A handler that fails says so, and the program carries on.
  void failingHandlerEndsInMessage() {
    int refused = 0;
    const AboutBox shown = readAboutBox([&] {
      const test_support::AllocationLimit limit(100, 0, 1);  // the About text is longer
      mnuAbout()->trigger();
      // Taken inside open, while the limit set there is still in force.
      refused = limit.refused();
    });
    QCOMPARE(refused, 1);
    QCOMPARE(shown.text, QStringLiteral("There was not enough memory to finish this."));
    QCOMPARE(shown.icon, QMessageBox::Warning);
    // The window is still shown after the failure message.
    QVERIFY(window_->isVisible());
  }

  void endsTheEventLoop_data() {
    QTest::addColumn<bool>("byExitButton");
    QTest::newRow("Exit") << true;
    QTest::newRow("title bar close") << false;
  }
  void endsTheEventLoop() {
    QFETCH(bool, byExitButton);
    // The Exit click or the close runs from a timer once exec has started the loop; exec must
    // return 0, and the watchdog ends the loop with 1 after ten seconds if neither did.
    QTimer::singleShot(0, this, [&] {
      if (byExitButton)
        QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
      else
        window_->close();
    });
    QTimer watchdog;
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window_->isVisible());
  }

  // A click on huge texts shows the busy cursor while both boxes are painted, and restores it.
  void busyCursorWhileHugeTextsConvert_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("busy");
    QTest::newRow("small") << 1000 << false;
    // 12 << 20 bytes, so the click has twelve mebibytes of text to convert.
    QTest::newRow("huge") << (12 << 20) << true;
  }
  void busyCursorWhileHugeTextsConvert() {
    QFETCH(int, size);
    QFETCH(bool, busy);
    upper()->setText(std::string(static_cast<std::size_t>(size), 'a'));
    // Lets the paints caused by setText run before the recorders are set up.
    QCoreApplication::processEvents();
    CursorAtPaint upperPaint(upper()), lowerPaint(lower());
    clickEncryptDecrypt();
    // Waits until each box has painted after its text changed; the cursor at the first such paint
    // is the wait cursor for the huge text and none for the small one, and no override cursor is
    // left afterwards.
    QTRY_VERIFY(!upperPaint.shapes.empty() && !lowerPaint.shapes.empty());
    const int expected = busy ? Qt::WaitCursor : -1;
    QCOMPARE(upperPaint.shapes.front(), expected);
    QCOMPARE(lowerPaint.shapes.front(), expected);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }
};

}  // namespace

// QTEST_MAIN creates the application and runs each private slot as a test, with init and cleanup
// around each; the .moc include supplies the Q_OBJECT code for the class defined in this file.
QTEST_MAIN(FrmMainTest)
#include "frm_main_test.moc"
