#include "ui/commands.h"

#include <string>
#include <utility>

#include "codec/base64.h"
#include "ui/app_info.h"

namespace ui {

void cmdEncryptDecrypt_Click(MainView& view) {
  const std::string plain = view.readUpperText();
  const std::string encoded = view.readLowerText();
  view.replaceLowerText(codec::base64_encodetest2(plain));
  view.replaceUpperText(codec::base64_decodeTest2(encoded));
}

void Command1_Click(MainView& view) { view.endProgram(); }

void mnuAbout_Click(MainView& view) {
  view.showMessage(std::string(app_info::kAboutIntro) + std::string(app_info::kHomePage) + " ");
}

}  // namespace ui
