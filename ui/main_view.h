// What the commands need from the window: the whole text of each box, a message box and
// the end of the program. Texts are Windows-1252 byte strings, passed by value.
#pragma once

#include <string>

namespace ui {

class MainView {
 public:
  virtual ~MainView() = default;

  // The upper box, txtDecrypt ("Decrypted:").
  virtual std::string readUpperText() = 0;
  virtual void replaceUpperText(std::string text) = 0;
  // The lower box, txtEncrypt ("Encrypted:").
  virtual std::string readLowerText() = 0;
  virtual void replaceLowerText(std::string text) = 0;
  // A modal message box with one OK button and no icon, captioned with the application's
  // title; returns when the user dismisses it.
  virtual void showMessage(std::string text) = 0;
  virtual void endProgram() = 0;

 protected:
  MainView() = default;
  MainView(const MainView&) = default;
  MainView& operator=(const MainView&) = default;
};

}  // namespace ui
