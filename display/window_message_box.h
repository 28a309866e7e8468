#pragma once
// The message box drawn in the graphics window, for where the system cannot
// show one (platform/message_box.h calls it through SetWindowMessageBox).
//
// The box lies over the picture (display/message_box_picture.h) until the
// user answers: a click on a button (pressed and released over it), Return
// for the button with the focus (the default at first), Escape for the
// escape button (none in a Yes/No box), the first letter of a button's
// label, Tab / Shift+Tab / Left / Right to move the focus and Space to press
// it. Other input is swallowed, as a modal box does. A quit request answers
// with the escape button (else the default) and is passed on to the program
// after the box. Afterwards the picture is shown again as it was.

#include "platform/message_box.h"

namespace zanth {

// False (nothing shown) when there is no graphics window.
bool AskInDisplayWindow(const platform::MessageBoxRequest& request, platform::MessageResult& answer);

}  // namespace zanth
