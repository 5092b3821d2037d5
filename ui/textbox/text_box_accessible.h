// What screen readers and other assistive tools see of a TextBox: an editable, multi-line text
// with its caret, selection and character geometry, named by its buddy label.
#pragma once

namespace ui {

// Registers the accessible interface of TextBox, once per process; every TextBox constructor
// calls it, so it is in place before any box is asked for.
void installTextBoxAccessibility();

}  // namespace ui
