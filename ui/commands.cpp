#include "ui/commands.h"

#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "codec/base64.h"
#include "ui/app_info.h"

namespace ui {
namespace {

// Holds the view's replacements back until commit(); drops them when the click ends early.
class HeldReplacements {
 public:
  explicit HeldReplacements(MainView& view) : view_(view), held_(view_.beginReplacements()) {}
  ~HeldReplacements() {
    if (!committed_) view_.cancelReplacements();
  }
  HeldReplacements(const HeldReplacements&) = delete;
  HeldReplacements& operator=(const HeldReplacements&) = delete;

  // Whether the view holds the replacements back, or makes each at once.
  bool held() const { return held_; }

  void commit() {
    view_.commitReplacements();
    committed_ = true;
  }

 private:
  MainView& view_;
  bool held_;
  bool committed_ = false;
};

}  // namespace

void cmdEncryptDecrypt_Click(MainView& view) {
  try {
    std::string encoded;
    std::string decoded;
    view.lendTexts([&](std::string_view plain, std::string_view base64) {
      encoded = codec::base64_encodetest2(plain);
      decoded = codec::base64_decodeTest2(base64);
    });  // a copy lent is gone before the boxes make room for the results
    HeldReplacements both(view);
    // A view that replaces at once needs the lower text again to put the lower box back when
    // the upper one cannot be replaced.
    std::string lowerBefore;
    if (!both.held()) lowerBefore = view.readLowerText();
    view.replaceLowerText(std::move(encoded));
    try {
      view.replaceUpperText(std::move(decoded));
    } catch (...) {
      if (!both.held()) view.replaceLowerText(std::move(lowerBefore));
      throw;
    }
    both.commit();
  } catch (const std::bad_alloc&) {
    view.showError(kConversionOutOfMemory);
  }
}

void Command1_Click(MainView& view) { view.endProgram(); }

void mnuAbout_Click(MainView& view) {
  view.showMessage(std::string(app_info::kAboutIntro) + std::string(app_info::kHomePage) + " ");
}

}  // namespace ui
