#pragma once
// The player's graphics window as the rest of the player sees it. The window,
// its surface and pointer come with SCREENGRAPHICS; until then there is none.

#include <string_view>

namespace zanth {

// True while the graphics window exists.
bool DisplayWindowExists();

// True when the graphics window has the input focus.
bool DisplayHasFocus();

// Set by SCREENWINDOWAUTOPAUSE: the interpreter waits while the window lacks focus.
bool AutoPauseEnabled();

// Handles every pending window and input message (a quit request closes the window).
void PumpWindowMessages();

// Destroys the window and its surface; nothing when none exists.
void CloseDisplay();

// Text colour 7, background 0, transparent colour 0x80, pointer colours stale
// and pointer not drawn.
void SetOutputDefaults();

// Writes text at the text position of the graphics window, as TEXT does
// ("\n" starts a new line). Only called while the window exists.
void WriteTextOutput(std::string_view text);

}  // namespace zanth
