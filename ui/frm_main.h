// The program's only window: two labelled text boxes, Encrypt/Decrypt and Exit buttons and
// an About item on the menu bar, at fixed positions. It provides MainView to the commands.
#pragma once

#include <QMainWindow>
#include <string>

#include "ui/main_view.h"

class QAction;
class QLabel;
class QPushButton;

namespace ui {

class TextBox;

class frmMain : public QMainWindow, public MainView {
  Q_OBJECT

 public:
  explicit frmMain(QWidget* parent = nullptr);

  std::string readUpperText() override;
  void replaceUpperText(std::string text) override;
  std::string readLowerText() override;
  void replaceLowerText(std::string text) override;
  void showMessage(std::string text) override;
  void endProgram() override;

 private:
  TextBox* txtDecrypt;
  TextBox* txtEncrypt;
  QPushButton* cmdEncryptDecrypt;
  QPushButton* Command1;
  QLabel* Label1;
  QLabel* Label2;
  QAction* mnuAbout;
};

}  // namespace ui
