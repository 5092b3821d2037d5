#include "ui/commands.h"

#include <new>
#include <string>
#include <utility>

#include "codec/base64.h"
#include "ui/app_info.h"

namespace ui {
namespace {

// Holds the view's replacements back until commit(); drops them when the click ends early.
class HeldReplacements {
 public:
  explicit HeldReplacements(MainView& view) : view_(view) { view_.beginReplacements(); }
  ~HeldReplacements() {
    if (!committed_) view_.cancelReplacements();
  }
  HeldReplacements(const HeldReplacements&) = delete;
  HeldReplacements& operator=(const HeldReplacements&) = delete;

  void commit() {
    view_.commitReplacements();
    committed_ = true;
  }

 private:
  MainView& view_;
  bool committed_ = false;
};

}  // namespace

void cmdEncryptDecrypt_Click(MainView& view) {
  try {
    std::string encoded;
    std::string decoded;
    {
      const std::string plain = view.readUpperText();
      const std::string base64 = view.readLowerText();
      encoded = codec::base64_encodetest2(plain);
      decoded = codec::base64_decodeTest2(base64);
    }  // the copies read are gone before the boxes make room for the results
    HeldReplacements both(view);
    view.replaceLowerText(std::move(encoded));
    view.replaceUpperText(std::move(decoded));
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
