// What happens when the user clicks: plain functions over MainView, free of any toolkit.
#pragma once

#include <string_view>

#include "ui/main_view.h"

namespace ui {

// Encodes the upper box into the lower one and decodes what the lower box held back into
// the upper one; both texts are read before either box is written. Both boxes change or,
// when memory runs out, neither does and a message says so. Each box can undo its change.
void cmdEncryptDecrypt_Click(MainView& view);

// Exit: ends the program at once.
void Command1_Click(MainView& view);

// Shows the About message; neither box changes.
void mnuAbout_Click(MainView& view);

// What cmdEncryptDecrypt_Click shows when memory runs out.
inline constexpr std::string_view kConversionOutOfMemory =
    "There was not enough memory for the conversion. Both boxes keep their texts.";

}  // namespace ui
