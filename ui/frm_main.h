// The program's only window: two labelled text boxes, Encrypt/Decrypt and Exit buttons and
// an About item on the menu bar, at fixed positions. It provides MainView to the commands.
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <string>
#include <string_view>
#include <vector>

#include "ui/main_view.h"
#include "ui/textbox/text_box.h"

class QAction;
class QLabel;
class QPushButton;

namespace ui {

class frmMain : public QMainWindow, public MainView {
  Q_OBJECT

 public:
  explicit frmMain(QWidget* parent = nullptr);

  std::string readUpperText() override;
  void replaceUpperText(std::string text) override;
  std::string readLowerText() override;
  void replaceLowerText(std::string text) override;
  void lendTexts(const TextsReader& use) override;
  bool beginReplacements() override;
  void commitReplacements() override;
  void cancelReplacements() noexcept override;
  void showMessage(std::string text) override;
  void showError(std::string_view text) override;
  void endProgram() override;

 private:
  void replace(TextBox& box, std::string text);
  void showBox(QMessageBox::Icon icon, const QString& text);
  void runHandler(void (*handler)(MainView&)) noexcept;

  // Replacements readied between beginReplacements() and commitReplacements().
  struct Held {
    TextBox* box;
    TextBox::Replacement replacement;
  };
  std::vector<Held> held_;
  bool holding_ = false;

  TextBox* txtDecrypt;
  TextBox* txtEncrypt;
  QPushButton* cmdEncryptDecrypt;
  QPushButton* Command1;
  QLabel* Label1;
  QLabel* Label2;
  QAction* mnuAbout;
};

}  // namespace ui
