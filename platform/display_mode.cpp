/*
 * Keeps the current emulated mode and a change counter in one process-wide state, and sets the
 * mode by its index into a fixed table.
 */
#include "platform/display_mode.h"

namespace platform {
namespace {

struct ModeState {
  DisplayMode mode;
  uint32_t changes = 0;
};

ModeState& State() {
  static ModeState state;
  return state;
}

}  // namespace

bool SetDisplayResolution(uint32_t n) {
  static constexpr DisplayMode kModes[] = {{0, 0}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}};
  if (n >= sizeof kModes / sizeof kModes[0]) return false;
  ModeState& s = State();
  // Asking again for the mode already in force returns true without raising the counter.
  if (s.mode.width != kModes[n].width || s.mode.height != kModes[n].height) {
    s.mode = kModes[n];
    ++s.changes;
  }
  return true;
}

DisplayMode CurrentDisplayMode() { return State().mode; }

uint32_t DisplayModeChanges() { return State().changes; }

}  // namespace platform
