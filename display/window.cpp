#include "display/window.h"

#include "platform/events.h"

namespace zanth {

// The window itself arrives with the graphics window step; until then the
// pump still runs so that platform events (quit requests) are taken.
bool DisplayWindowExists() { return false; }
bool DisplayHasFocus() { return false; }
bool AutoPauseEnabled() { return false; }
void PumpWindowMessages() { platform::PumpEvents(); }
void CloseDisplay() {}
void SetOutputDefaults() {}
void WriteTextOutput(std::string_view) {}

}  // namespace zanth
