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
#include <exception>
#include <new>
#include <string>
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

void showPasteOutOfMemory(MainView& view) {
  view.showError("There was not enough memory to paste the text. The box keeps its text.");
}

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
    // Below this size a click takes a few milliseconds; from it on, the memory for the results
    // alone may take it past a tenth of a second (measured: 10 MB in each box 10-20 ms, 50 MB
    // 20-160 ms). The busy cursor shows until both boxes are painted again, and goes whatever
    // happens.
    constexpr std::size_t kBusyBytes = 8 << 20;
    if (txtDecrypt->text().size() + txtEncrypt->text().size() < kBusyBytes) {
      runHandler(cmdEncryptDecrypt_Click);
      return;
    }
    const BusyCursor busy;
    runHandler(cmdEncryptDecrypt_Click);
    txtDecrypt->viewport()->repaint();
    txtEncrypt->viewport()->repaint();
  });
  connect(Command1, &QPushButton::clicked, this, [this] { runHandler(Command1_Click); });
  connect(mnuAbout, &QAction::triggered, this, [this] { runHandler(mnuAbout_Click); });
  for (TextBox* box : {txtDecrypt, txtEncrypt}) {
    connect(box, &TextBox::pasteFailed, this, [this] { runHandler(showPasteOutOfMemory); });
  }
  new WindowKeys(this, mnuAbout);

  placement->apply();
  // The window cannot be resized, so it offers no maximize button either.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  txtDecrypt->setFocus();
}

std::string frmMain::readUpperText() { return std::string(txtDecrypt->text()); }
void frmMain::replaceUpperText(std::string text) { replace(*txtDecrypt, std::move(text)); }
std::string frmMain::readLowerText() { return std::string(txtEncrypt->text()); }
void frmMain::replaceLowerText(std::string text) { replace(*txtEncrypt, std::move(text)); }
void frmMain::lendTexts(const TextsReader& use) { use(txtDecrypt->text(), txtEncrypt->text()); }

// ---------------------------------------------------------------------------------------------
// Replacing both boxes or neither

void frmMain::replace(TextBox& box, std::string text) {
  TextBox::Replacement r = box.prepareReplacement(std::move(text));
  if (holding_) {
    held_.push_back({&box, std::move(r)});
  } else {
    box.commitReplacement(std::move(r));
  }
}

bool frmMain::beginReplacements() {
  held_.reserve(2);  // both boxes, so that holding them back needs no memory
  holding_ = true;
  return true;
}

void frmMain::commitReplacements() {
  holding_ = false;
  for (Held& h : held_) h.box->commitReplacement(std::move(h.replacement));
  held_.clear();
}

void frmMain::cancelReplacements() noexcept {
  holding_ = false;
  held_.clear();
}

// ---------------------------------------------------------------------------------------------
// Messages and the handlers' edge

void frmMain::showMessage(std::string text) { showBox(QMessageBox::NoIcon, toQString(text)); }

void frmMain::showError(std::string_view text) { showBox(QMessageBox::Warning, QString::fromUtf8(text)); }

void frmMain::showBox(QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, toQString(app_info::kTitle), QString(), QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  // The text (the About box's web address) can be selected and copied.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.exec();
}

// Qt's event loop cannot carry an exception, so none leaves a handler: running out of memory
// or any other failure ends in a message, and the program carries on.
void frmMain::runHandler(void (*handler)(MainView&)) noexcept {
  try {
    try {
      handler(*this);
    } catch (const std::bad_alloc&) {
      showError("There was not enough memory to finish this.");
    } catch (const std::exception& e) {
      showError(std::string("Something went wrong: ") + e.what());
    } catch (...) {
      showError("Something went wrong.");
    }
  } catch (...) {
    // Not even the message could be shown; nothing more can be done about it.
  }
}

void frmMain::endProgram() {
  // No close event: nothing may ask, veto or save on the way out.
  hide();
  QCoreApplication::exit(0);
}

}  // namespace ui
