#pragma once
// The message pump: input and window events from the backend, handed to one
// sink that the window layer installs.
//
// SDL backend: SDL's event queue. Headless backend: events posted by the
// program itself (PostEvent). With either backend, ZANTH_EVENTS=file feeds
// scripted input (platform/scripted_events.h): each line's events are
// delivered at the first pump at or after its time on the event clock (with
// SDL they are pushed into SDL's queue and come back translated like real
// ones). PumpEvents delivers everything in order, on the caller's thread.

#include <cstdint>
#include <string>

namespace platform {

enum class EventKind {
  kQuit,             // the user asked the program to end (window manager, Ctrl+C)
  kWindowClose,      // the close box of a window
  kKeyDown,
  kKeyUp,
  kCharacter,        // one translated character (the old WM_CHAR)
  kMouseMove,
  kMouseButtonDown,
  kMouseButtonUp,
  kFocusGained,
  kFocusLost,
  kExposed,          // the window's contents must be drawn again
};

// Modifier bits of key events.
constexpr uint32_t kModShift = 1;
constexpr uint32_t kModCtrl = 2;
constexpr uint32_t kModAlt = 4;

struct Event {
  EventKind kind = EventKind::kQuit;
  uint32_t windowId = 0;   // backend window identifier, 0 when none
  int32_t virtualKey = 0;  // key events: the old system's virtual-key code (VirtualKeyOf)
  uint32_t modifiers = 0;  // key events: kModShift | kModCtrl | kModAlt held
  uint32_t character = 0;  // kCharacter: the character code (Latin-1)
  int32_t x = 0, y = 0;    // mouse events: position in window pixels
  int32_t button = 0;      // mouse button events: 1 left, 2 right, 3 middle
};

using EventSink = void (*)(const Event& event, void* context);

// Installs the sink that PumpEvents hands events to; null removes it (events are dropped).
void SetEventSink(EventSink sink, void* context);
// The sink installed now and its context (null when none), so that a modal
// loop can take the events for a while and give them back.
EventSink CurrentEventSink(void** context);

// Queues an event for the next PumpEvents, as if the backend had produced it.
void PostEvent(const Event& event);

// Delivers every pending event to the sink, then returns. Never blocks.
void PumpEvents();

// The clock that times scripted input (milliseconds); the player installs its
// own. Until one is installed, milliseconds since the first pump.
using EventClock = uint32_t (*)();
void SetEventClock(EventClock clock);

// Starts scripted input afresh (program start): the next pump reads
// ZANTH_EVENTS again, and its times count from that moment of the clock.
void RestartScriptedInput();

// The answer that the next "box" line of the scripted input gives a message
// box ("ok", "cancel", "yes" or "no"): the answers go to the boxes in the
// order of their times (file order for equal times), whenever a box shows;
// false when none is left.
bool TakeScriptedBoxAnswer(std::string& button);

// True with the headless back-end once every scripted event has been
// delivered and nothing is posted: no input can arrive any more, and a wait
// for input without a time limit would never end.
bool HeadlessInputExhausted();

// The old system's virtual-key code of an SDL key name ("F5", "Escape", "a",
// "PageUp"...), 0 when it has none.
int32_t VirtualKeyOfName(const char* sdlKeyName);

// The character a key press types besides any text (Escape 27, Return 13,
// Tab 9, Backspace 8, Ctrl+letter 1..26), 0 for none.
uint32_t ControlCharacterOf(int32_t virtualKey, uint32_t modifiers);

}  // namespace platform
