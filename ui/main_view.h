// What the commands need from the window: the whole text of each box, message boxes and the
// end of the program. Texts are Windows-1252 byte strings, passed by value.
#pragma once

#include <string>
#include <string_view>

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

  // Replacing both boxes or neither. After beginReplacements(), replaceUpperText and
  // replaceLowerText only ready their texts: they take all the memory a replacement needs and
  // may throw std::bad_alloc, and the boxes stay as they were. commitReplacements() then makes
  // the readied replacements, in the order they were asked for, and cannot run out of memory;
  // cancelReplacements() drops them. Either ends the bracket; outside one a replacement is made
  // at once. Each replacement is one undoable step of its box.
  virtual void beginReplacements() = 0;
  virtual void commitReplacements() = 0;
  virtual void cancelReplacements() noexcept = 0;

  // A modal message box with one OK button and no icon, captioned with the application's
  // title; returns when the user dismisses it.
  virtual void showMessage(std::string text) = 0;
  // The same with a warning icon, for what could not be done.
  virtual void showError(std::string_view text) = 0;
  virtual void endProgram() = 0;

 protected:
  MainView() = default;
  MainView(const MainView&) = default;
  MainView& operator=(const MainView&) = default;
};

}  // namespace ui
