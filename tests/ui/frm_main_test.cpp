// The real window, driven as a user drives it: clicks, keys and the About box.
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <new>
#include <string>

#include "allocation_limit.h"
#include "codec/base64.h"
#include "ui/commands.h"
#include "ui/frm_main.h"
#include "ui/textbox/text_box.h"

namespace {

using test_support::AllocationLimit;

// What a message box showed before the test pressed its OK button.
struct Shown {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool onlyOk = false;
};

class FrmMainTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<ui::frmMain> window_;

  template <class T>
  T* child(const char* name) {
    auto* found = window_->findChild<T*>(QLatin1String(name));
    if (found == nullptr) qFatal("no child %s", name);
    return found;
  }
  ui::TextBox* upper() { return child<ui::TextBox>("txtDecrypt"); }
  ui::TextBox* lower() { return child<ui::TextBox>("txtEncrypt"); }
  void clickEncryptDecrypt() { QTest::mouseClick(child<QPushButton>("cmdEncryptDecrypt"), Qt::LeftButton); }
  static void keys(QWidget* widget, QKeySequence::StandardKey key) {
    const QKeyCombination k = QKeySequence(key)[0];
    QTest::keyClick(widget, k.key(), k.keyboardModifiers());
  }

  // Presses OK in the next message box once it is open, and keeps what it showed.
  void answerNextMessageBox(Shown& shown) {
    QTimer::singleShot(0, this, [&shown] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      shown = {box->windowTitle(), box->text(), box->icon(),
               box->buttons().size() == 1 && box->standardButtons() == QMessageBox::Ok};
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
  }

 private slots:
  void init() {
    window_ = std::make_unique<ui::frmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }
  void cleanup() { window_.reset(); }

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

  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::newRow("upper box") << "txtDecrypt" << QRect(72, 32, 393, 145) << "";
    QTest::newRow("lower box") << "txtEncrypt" << QRect(72, 184, 393, 145) << "";
    QTest::newRow("Encrypt/Decrypt") << "cmdEncryptDecrypt" << QRect(72, 344, 297, 33) << "Encrypt/Decrypt";
    QTest::newRow("Exit") << "Command1" << QRect(376, 344, 89, 33) << "Exit";
    QTest::newRow("upper label") << "Label1" << QRect(8, 32, 73, 17) << "Decrypted:";
    QTest::newRow("lower label") << "Label2" << QRect(8, 184, 73, 25) << "Encrypted:";
  }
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
    widget->setText("caf\xE9 \x80");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QVERIFY(accessible->textInterface() != nullptr);
    QCOMPARE(accessible->textInterface()->text(0, accessible->textInterface()->characterCount()),
             QStringLiteral("caf\u00E9 \u20AC"));
  }

  void menuBarHoldsOnlyAbout() {
    const QList<QAction*> actions = window_->menuBar()->actions();
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions[0]->objectName(), QStringLiteral("mnuAbout"));
    QCOMPARE(actions[0]->text(), QStringLiteral("About Base 64"));
    QVERIFY(actions[0]->menu() == nullptr);
  }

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

  void typingAndTwoClicksExchangeTheTexts() {
    QTest::keyClicks(upper(), "foo");
    clickEncryptDecrypt();
    QCOMPARE(upper()->text(), std::string());
    QCOMPARE(lower()->text(), std::string("Zm9v"));
    clickEncryptDecrypt();
    QCOMPARE(upper()->text(), std::string("foo"));
    QCOMPARE(lower()->text(), std::string());
  }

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
    Shown shown;
    answerNextMessageBox(shown);
    window_->findChild<QAction*>(QStringLiteral("mnuAbout"))->trigger();
    QCOMPARE(shown.title, QStringLiteral("Base 64 Encrypt/Decrypt"));
    QCOMPARE(
        shown.text,
        QStringLiteral(
            "For more information about Kelvarro's Rive 64 Rorozoz/Adozeve, please visit " B64ED_TEST_HOMEPAGE
            " "));
    QVERIFY(shown.onlyOk);
    QCOMPARE(shown.icon, QMessageBox::NoIcon);
    QCOMPARE(upper()->text(), std::string("foo"));
    QCOMPARE(lower()->text(), std::string("Zm9v"));
  }

  // After a click, undo in each box brings back what the box held before, byte for byte, and
  // the steps before it; redo brings the click's result back.
  void clickIsOneUndoStepInEachBox() {
    std::string all;
    for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
    const std::string plain = all + "\r\n" + all;
    upper()->setText(plain);
    lower()->setFocus();
    QTest::keyClicks(lower(), "Zm9vYmFy=");
    clickEncryptDecrypt();
    const std::string encoded = codec::base64_encodetest2(plain);
    QCOMPARE(lower()->text(), encoded);
    QCOMPARE(upper()->text(), std::string("foobar"));

    keys(lower(), QKeySequence::Undo);
    QCOMPARE(lower()->text(), std::string("Zm9vYmFy="));
    keys(upper(), QKeySequence::Undo);
    QVERIFY(upper()->text() == plain);
    QTest::keyClick(lower(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(lower()->text(), encoded);
    QTest::keyClick(upper(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(upper()->text(), std::string("foobar"));

    keys(lower(), QKeySequence::Undo);
    keys(lower(), QKeySequence::Undo);  // the typing
    QCOMPARE(lower()->text(), std::string());
  }

  void clickWithoutMemoryKeepsBothTexts() {
    const std::string plain(600'000, 'p');
    upper()->setText(plain);
    lower()->setFocus();
    QTest::keyClicks(lower(), "Zm9v");
    Shown shown;
    answerNextMessageBox(shown);
    {
      const AllocationLimit limit(700'000);  // the encoded text needs 800 000 bytes
      clickEncryptDecrypt();
      QCOMPARE(limit.refused(), 1);
    }
    QCOMPARE(shown.text, QString::fromUtf8(ui::kConversionOutOfMemory));
    QCOMPARE(shown.icon, QMessageBox::Warning);
    QVERIFY(upper()->text() == plain);
    QCOMPARE(lower()->text(), std::string("Zm9v"));
    keys(lower(), QKeySequence::Undo);
    QCOMPARE(lower()->text(), std::string());
  }

  // Between begin and commit both replacements are only readied, so a failing second one
  // leaves the first box as it was too.
  void replacementsHeldBackTogether() {
    upper()->setText("foo");
    lower()->setText("Zm9v");
    std::string big(98'000, 'b');
    window_->beginReplacements();
    window_->replaceLowerText("changed");
    {
      const AllocationLimit limit(100'000);  // the big text's room to type does not fit
      QVERIFY_THROWS_EXCEPTION(std::bad_alloc, window_->replaceUpperText(std::move(big)));
    }
    window_->cancelReplacements();
    QCOMPARE(upper()->text(), std::string("foo"));
    QCOMPARE(lower()->text(), std::string("Zm9v"));
    QVERIFY(!lower()->isUndoAvailable());

    window_->beginReplacements();
    window_->replaceLowerText("a");
    window_->replaceUpperText("b");
    QCOMPARE(lower()->text(), std::string("Zm9v"));
    window_->commitReplacements();
    QCOMPARE(lower()->text(), std::string("a"));
    QCOMPARE(upper()->text(), std::string("b"));
    window_->replaceLowerText("at once");
    QCOMPARE(lower()->text(), std::string("at once"));
  }

  void pasteWithoutMemoryKeepsTheText() {
    upper()->setText("kept");
    upper()->setFocus();
    QGuiApplication::clipboard()->setText(QString(200'000, QLatin1Char('x')));
    Shown shown;
    answerNextMessageBox(shown);
    {
      const AllocationLimit limit(100'000);
      keys(upper(), QKeySequence::Paste);
      QVERIFY(limit.refused() > 0);
    }
    QCOMPARE(shown.text,
             QStringLiteral("There was not enough memory to paste the text. The box keeps its text."));
    QCOMPARE(shown.icon, QMessageBox::Warning);
    QCOMPARE(upper()->text(), std::string("kept"));
  }

  // A handler that fails says so, and the program carries on.
  void failingHandlerEndsInMessage() {
    Shown shown;
    answerNextMessageBox(shown);
    {
      const AllocationLimit limit(100, 0, 1);  // the About text is longer
      window_->findChild<QAction*>(QStringLiteral("mnuAbout"))->trigger();
      QCOMPARE(limit.refused(), 1);
    }
    QCOMPARE(shown.text, QStringLiteral("There was not enough memory to finish this."));
    QCOMPARE(shown.icon, QMessageBox::Warning);
    QVERIFY(window_->isVisible());
  }

  void endsTheEventLoop_data() {
    QTest::addColumn<bool>("byExitButton");
    QTest::newRow("Exit") << true;
    QTest::newRow("title bar close") << false;
  }
  void endsTheEventLoop() {
    QFETCH(bool, byExitButton);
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
};

}  // namespace

QTEST_MAIN(FrmMainTest)
#include "frm_main_test.moc"
