// What the commands need from the window: the whole text of each box, message boxes and the
// end of the program. Texts are Windows-1252 byte strings, passed by value.
#pragma once

#include <functional>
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

  // Lends both texts, upper then lower, to `use` for the length of the call. By default they
  // are read with the operations above, as copies; a view holding its texts lends them where
  // they lie, so that converting huge texts copies neither.
  using TextsReader = std::function<void(std::string_view upper, std::string_view lower)>;
  virtual void lendTexts(const TextsReader& use) {
    const std::string upper = readUpperText();
    const std::string lower = readLowerText();
    use(upper, lower);
  }

  // Replacing both boxes or neither. A view that can hold replacements back returns true from
  // beginReplacements(); then replaceUpperText and replaceLowerText only ready their texts:
  // they take all the memory a replacement needs and may throw std::bad_alloc, and the boxes
  // stay as they were. commitReplacements() then makes the readied replacements, in the order
  // they were asked for, and cannot run out of memory; cancelReplacements() drops them. Either
  // ends the bracket; outside one a replacement is made at once. A view with only the six
  // operations above replaces at once (the defaults), and the click puts a box's text back
  // itself when the other replacement fails.
  virtual bool beginReplacements() { return false; }
  virtual void commitReplacements() {}
  virtual void cancelReplacements() noexcept {}

  // A modal message box with one OK button and no icon, captioned with the application's
  // title; returns when the user dismisses it.
  virtual void showMessage(std::string text) = 0;
  // The same with a warning icon, for what could not be done; a plain message by default.
  virtual void showError(std::string_view text) { showMessage(std::string(text)); }
  virtual void endProgram() = 0;

 protected:
  MainView() = default;
  MainView(const MainView&) = default;
  MainView& operator=(const MainView&) = default;
};

}  // namespace ui
