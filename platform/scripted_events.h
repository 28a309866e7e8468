#pragma once
// Scripted input: a text of one event a line, "<ms> <event> [args]", for
// tests and batch runs (ZANTH_EVENTS=file).
//
//   120 key Escape          press and release (SDL key names; shift+, ctrl+, alt+ prefixes)
//   130 text Hello          the characters after one blank, as typed text
//   200 move 10 20          the mouse to surface pixel (10, 20)
//   210 down 10 20 right    a button (left when not named) pressed, released (up),
//   220 click 10 20         or both (click)
//   300 close               the window's close box
//   400 box no              answers a message box with its button (ok,
//                           cancel, yes or no): box lines answer the boxes
//                           in the order of their times, whenever they show
//
// Events go to the player's window: those due before one is open wait for it.
// Empty lines and lines starting with '#' are ignored. Times need not be in
// order: events are delivered by time, lines of equal time in file order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ScriptedEvent {
  enum class Kind { kKey, kText, kMove, kDown, kUp, kClick, kClose, kBox };
  uint32_t atMs = 0;
  Kind kind = Kind::kKey;
  int32_t sdlKey = 0;      // kKey: SDL key code
  int32_t virtualKey = 0;  // kKey: the old system's code (0 when none)
  uint32_t modifiers = 0;  // kKey: kModShift | kModCtrl | kModAlt
  std::string text;        // kText: Latin-1 characters; kBox: the button, lower-case
  int32_t x = 0, y = 0;    // mouse events: surface pixels
  int button = 1;          // 1 left, 2 right
};

struct EventScript {
  std::vector<ScriptedEvent> events;  // sorted by time
  std::vector<std::string> errors;    // "line N: ..." for each line that was skipped
};

// Parses a whole file's text. Bad lines are skipped and named in `errors`;
// never fails otherwise.
EventScript ParseEventScript(std::string_view text);

}  // namespace platform
