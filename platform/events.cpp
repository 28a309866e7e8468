#include "platform/events.h"

#include <SDL.h>

#include <deque>

#include "platform/backend.h"

namespace platform {
namespace {

struct PumpState {
  EventSink sink = nullptr;
  void* context = nullptr;
  std::deque<Event> posted;
};

PumpState& State() {
  static PumpState state;
  return state;
}

void Deliver(const Event& e) {
  PumpState& s = State();
  if (s.sink) s.sink(e, s.context);
}

void PumpSdl() {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    Event e;
    switch (ev.type) {
      case SDL_QUIT:
        e.kind = EventKind::kQuit;
        Deliver(e);
        break;
      case SDL_WINDOWEVENT:
        e.windowId = ev.window.windowID;
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE: e.kind = EventKind::kWindowClose; break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: e.kind = EventKind::kFocusGained; break;
          case SDL_WINDOWEVENT_FOCUS_LOST: e.kind = EventKind::kFocusLost; break;
          case SDL_WINDOWEVENT_EXPOSED: e.kind = EventKind::kExposed; break;
          default: continue;
        }
        Deliver(e);
        break;
      default:
        // Keys and the mouse are translated by the window layer's later steps.
        break;
    }
  }
}

}  // namespace

void SetEventSink(EventSink sink, void* context) {
  State().sink = sink;
  State().context = context;
}

void PostEvent(const Event& event) { State().posted.push_back(event); }

void PumpEvents() {
  PumpState& s = State();
  while (!s.posted.empty()) {
    Event e = s.posted.front();
    s.posted.pop_front();
    Deliver(e);
  }
  if (ActiveBackend() == Backend::kSdl) PumpSdl();
}

}  // namespace platform
