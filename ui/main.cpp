// b64ed: creates the window, shows it and runs the event loop until the program ends.
#include <QApplication>

#include "ui/app_info.h"
#include "ui/frm_main.h"
#include "ui/textbox/qt_text.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("b64ed"));
  QApplication::setApplicationDisplayName(ui::toQString(ui::app_info::kTitle));
  QGuiApplication::setDesktopFileName(ui::toQString(ui::app_info::kApplicationId));

  ui::frmMain window;
  window.show();
  return QApplication::exec();
}
