#pragma once
// The message pump: input and window events from the backend, handed to one
// sink that the window layer installs.
//
// SDL backend: SDL's event queue. Headless backend: events posted by the
// program itself (PostEvent) and, in a later step, a scripted-input file for
// tests. Either way PumpEvents delivers them in order, on the caller's thread.

#include <cstdint>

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

struct Event {
  EventKind kind = EventKind::kQuit;
  uint32_t windowId = 0;   // backend window identifier, 0 when none
  int32_t virtualKey = 0;  // key events: the old system's virtual-key code
  uint32_t character = 0;  // kCharacter: the character code (Latin-1)
  int32_t x = 0, y = 0;    // mouse events: position in window pixels
  int32_t button = 0;      // mouse button events: 1 left, 2 right, 3 middle
};

using EventSink = void (*)(const Event& event, void* context);

// Installs the sink that PumpEvents hands events to; null removes it (events are dropped).
void SetEventSink(EventSink sink, void* context);

// Queues an event for the next PumpEvents, as if the backend had produced it.
void PostEvent(const Event& event);

// Delivers every pending event to the sink, then returns. Never blocks.
void PumpEvents();

}  // namespace platform
