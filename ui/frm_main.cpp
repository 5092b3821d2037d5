#include "ui/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <cstddef>
#include <utility>

#include "ui/app_info.h"
#include "ui/commands.h"
#include "ui/scaled_layout.h"
#include "ui/textbox/qt_text.h"
#include "ui/textbox/text_box.h"
#include "ui/window_keys.h"

namespace ui {
namespace {

// Shows the busy cursor for as long as it lives.
class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Controls sit at fixed pixel positions in a client area of this size, scaled only when the
// font needs more room; nothing moves on resize.
constexpr QSize kClientSize(489, 388);

template <class Widget>
Widget* place(ScaledLayout& layout, Widget* widget, const char* name, const QRect& geometry) {
  widget->setObjectName(QLatin1String(name));
  layout.add(widget, geometry);
  return widget;
}

// The padlock in every size shipped, so task bars and window switchers draw it sharp.
QIcon padlockIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 256}) {
    icon.addFile(QStringLiteral(":/icons/padlock-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(toQString(app_info::kTitle));
  setWindowIcon(padlockIcon());

  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* placement = new ScaledLayout(client, kClientSize);

  txtDecrypt = place(*placement, new TextBox(client), "txtDecrypt", {72, 32, 393, 145});
  txtEncrypt = place(*placement, new TextBox(client), "txtEncrypt", {72, 184, 393, 145});
  cmdEncryptDecrypt = place(*placement, new QPushButton(QStringLiteral("Encrypt/Decrypt"), client),
                            "cmdEncryptDecrypt", {72, 344, 297, 33});
  Command1 =
      place(*placement, new QPushButton(QStringLiteral("Exit"), client), "Command1", {376, 344, 89, 33});
  Label1 = place(*placement, new QLabel(QStringLiteral("Decrypted:"), client), "Label1", {8, 32, 73, 17});
  Label2 = place(*placement, new QLabel(QStringLiteral("Encrypted:"), client), "Label2", {8, 184, 73, 25});
  // Buddies give the boxes their accessible names; the captions carry no access key.
  Label1->setBuddy(txtDecrypt);
  Label2->setBuddy(txtEncrypt);
  // The labels reach 9 pixels into the boxes; the boxes are stacked above them, so every pixel
  // of a box, frame included, is the box's: a click there focuses it and places the caret.
  txtDecrypt->raise();
  txtEncrypt->raise();
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // Labels are drawn first in the table's order but take no focus.
  setTabOrder(txtDecrypt, txtEncrypt);
  setTabOrder(txtEncrypt, cmdEncryptDecrypt);
  setTabOrder(cmdEncryptDecrypt, Command1);
  for (QPushButton* button : {cmdEncryptDecrypt, Command1}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }

  // A single item right on the menu bar: clicking it acts at once, with no drop-down.
  mnuAbout = menuBar()->addAction(QStringLiteral("About Base 64"));
  mnuAbout->setObjectName(QStringLiteral("mnuAbout"));

  connect(cmdEncryptDecrypt, &QPushButton::clicked, this, [this] {
    // Texts this large take the click past a tenth of a second: the busy cursor shows until
    // both boxes are painted again, and goes whatever happens.
    constexpr std::size_t kBusyBytes = 8 << 20;
    if (txtDecrypt->text().size() + txtEncrypt->text().size() < kBusyBytes) {
      cmdEncryptDecrypt_Click(*this);
      return;
    }
    const BusyCursor busy;
    cmdEncryptDecrypt_Click(*this);
    txtDecrypt->viewport()->repaint();
    txtEncrypt->viewport()->repaint();
  });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(*this); });
  connect(mnuAbout, &QAction::triggered, this, [this] { mnuAbout_Click(*this); });
  new WindowKeys(this, mnuAbout);

  placement->apply();
  // The window cannot be resized, so it offers no maximize button either.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  txtDecrypt->setFocus();
}

std::string frmMain::readUpperText() { return txtDecrypt->text(); }
void frmMain::replaceUpperText(std::string text) { txtDecrypt->setText(std::move(text)); }
std::string frmMain::readLowerText() { return txtEncrypt->text(); }
void frmMain::replaceLowerText(std::string text) { txtEncrypt->setText(std::move(text)); }

void frmMain::showMessage(std::string text) {
  QMessageBox box(QMessageBox::NoIcon, toQString(app_info::kTitle), QString(), QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.setText(toQString(text));
  // The text (the About box's web address) can be selected and copied.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.exec();
}

void frmMain::endProgram() {
  // No close event: nothing may ask, veto or save on the way out.
  hide();
  QCoreApplication::exit(0);
}

}  // namespace ui
