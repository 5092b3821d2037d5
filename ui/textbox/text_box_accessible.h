// What screen readers and other assistive tools see of a TextBox: an editable, multi-line text
// with its caret, selection and character geometry, named by its buddy label.
#pragma once

#include "ui/textbox/text_box_control.h"

namespace ui {

class TextBox;

// Registers the accessible interface of TextBox, once per process; every TextBox constructor
// calls it, so it is in place before any box is asked for.
void installTextBoxAccessibility();

// Tells screen readers, while one listens, what a command of the box's control changed: the
// text inserted, removed or replaced, the selection and the caret. Every event the box raises
// comes from here.
void announceChanges(TextBox* box, const textbox::ChangeSet& changes);

}  // namespace ui
