// The real window, driven as a user drives it: clicks, keys and the About box.
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "ui/frm_main.h"
#include "ui/textbox/text_box.h"

namespace {

// Records the application's override cursor (-1 for none) each time a box is painted after
// its text changed.
class CursorAtPaint : public QObject {
 public:
  explicit CursorAtPaint(ui::TextBox* box) {
    box->viewport()->installEventFilter(this);
    connect(box, &ui::TextBox::textChanged, this, [this] { changed_ = true; });
  }
  std::vector<int> shapes;

 protected:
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
    QString title, text;
    bool onlyOk = false, noIcon = false;
    QTimer::singleShot(0, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      title = box->windowTitle();
      text = box->text();
      onlyOk = box->buttons().size() == 1 && box->standardButtons() == QMessageBox::Ok;
      noIcon = box->icon() == QMessageBox::NoIcon;
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    window_->findChild<QAction*>(QStringLiteral("mnuAbout"))->trigger();
    QCOMPARE(title, QStringLiteral("Base 64 Encrypt/Decrypt"));
    QCOMPARE(
        text,
        QStringLiteral(
            "For more information about Kelvarro's Rive 64 Rorozoz/Adozeve, please visit " B64ED_TEST_HOMEPAGE
            " "));
    QVERIFY(onlyOk);
    QVERIFY(noIcon);
    QCOMPARE(upper()->text(), std::string("foo"));
    QCOMPARE(lower()->text(), std::string("Zm9v"));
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

  // A click on huge texts shows the busy cursor while both boxes are painted, and restores it.
  void busyCursorWhileHugeTextsConvert_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("busy");
    QTest::newRow("small") << 1000 << false;
    QTest::newRow("huge") << (12 << 20) << true;
  }
  void busyCursorWhileHugeTextsConvert() {
    QFETCH(int, size);
    QFETCH(bool, busy);
    upper()->setText(std::string(static_cast<std::size_t>(size), 'a'));
    QCoreApplication::processEvents();
    CursorAtPaint upperPaint(upper()), lowerPaint(lower());
    clickEncryptDecrypt();
    QTRY_VERIFY(!upperPaint.shapes.empty() && !lowerPaint.shapes.empty());
    const int expected = busy ? Qt::WaitCursor : -1;
    QCOMPARE(upperPaint.shapes.front(), expected);
    QCOMPARE(lowerPaint.shapes.front(), expected);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }
};

}  // namespace

QTEST_MAIN(FrmMainTest)
#include "frm_main_test.moc"
