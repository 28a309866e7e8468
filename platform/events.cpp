/*
 * Collects input from up to three sources and hands each event to the one installed sink: scripted
 * lines from the file named by ZANTH_EVENTS, events queued with PostEvent, and, with the SDL
 * backend, SDL's own queue. All of it shares one PumpState, created on first use. Each PumpEvents
 * call first injects the scripted events that are due, then drains the posted queue, then polls
 * SDL. On SDL, injected events are pushed into SDL's queue and come back through PumpSdl's
 * translation in that same call; on the headless backend they go straight to the sink. Scripted
 * input waits until SetScriptedEventWindow has named a window, and its times count from the first
 * pump after a restart.
 */
#include "platform/events.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>

#include "platform/backend.h"
#include "platform/scripted_events.h"
#include "platform/time.h"
#include "platform/window.h"

namespace platform {
namespace {

// The pump's whole state, one per process. posted holds PostEvent events until the next pump, and
// firstTick with started gives the default clock its zero. After loading, script.events holds only
// window input, consumed from nextScripted onward, while box lines sit in boxAnswers.
struct PumpState {
  EventSink sink = nullptr;
  void* context = nullptr;
  std::deque<Event> posted;
  EventClock clock = nullptr;
  uint32_t firstTick = 0;
  bool started = false;
  bool scriptLoaded = false;
  uint32_t scriptBase = 0;  // clock value at which scripted time 0 falls
  EventScript script;
  size_t nextScripted = 0;
  std::deque<std::string> boxAnswers;  // the "box" lines, by time
  const Window* window = nullptr;  // the SDL window scripted input is aimed at
};

// A function-local static, so the state exists on first use whichever public entry is called
// first.
PumpState& State() {
  static PumpState state;
  return state;
}

// Events delivered while no sink is installed are dropped here.
void Deliver(const Event& e) {
  PumpState& s = State();
  if (s.sink) s.sink(e, s.context);
}

// Folds SDL's left and right modifier pairs into single bits; other modifiers, such as Num Lock,
// are ignored.
uint32_t Modifiers(Uint16 mod) {
  uint32_t m = 0;
  if (mod & KMOD_SHIFT) m |= kModShift;
  if (mod & KMOD_CTRL) m |= kModCtrl;
  if (mod & KMOD_ALT) m |= kModAlt;
  return m;
}

// Letters map to upper-case codes whatever Shift says, and F1..F12 map to 0x70..0x7B, so F5 gives
// 0x70 + 4 = 0x74. Keys not listed give 0, which DeliverKey treats as no key at all.
int32_t VirtualKeyOf(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
  if (k >= SDLK_F1 && k <= SDLK_F12) return 0x70 + (k - SDLK_F1);
  switch (k) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    default: return 0;
  }
}

// The characters of a UTF-8 text that Latin-1 can hold.
void DeliverText(const char* utf8, uint32_t windowId) {
  // Decodes by hand: the lead byte's high bits give the count of continuation bytes, and 0x3F >>
  // more keeps its payload bits. For 'é' (C3 A9), more is 1 and 0xC3 & 0x1F is 3; then (3 << 6) |
  // 0x29 is 0xE9, which is delivered. Code points of 256 or more and sequences cut short are
  // skipped.
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    uint32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= 0x3F >> more;
    for (; more && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
    if (c >= 256 || more) continue;
    Event e;
    e.kind = EventKind::kCharacter;
    e.windowId = windowId;
    e.character = c;
    Deliver(e);
  }
}

void DeliverKey(EventKind kind, SDL_Keycode key, Uint16 mod, uint32_t windowId) {
  Event e;
  e.kind = kind;
  e.windowId = windowId;
  e.virtualKey = VirtualKeyOf(key);
  e.modifiers = Modifiers(mod);
  // A key with no virtual-key code produces no event, not even its control character.
  if (e.virtualKey == 0) return;
  Deliver(e);
  // Only a press types a control character, and it follows the key-down, so the sink sees the key
  // first.
  if (kind != EventKind::kKeyDown) return;
  if (uint32_t c = ControlCharacterOf(e.virtualKey, e.modifiers)) {
    Event ch;
    ch.kind = EventKind::kCharacter;
    ch.windowId = windowId;
    ch.modifiers = e.modifiers;
    ch.character = c;
    Deliver(ch);
  }
}

void DeliverMouse(EventKind kind, int32_t x, int32_t y, int button, uint32_t windowId) {
  Event e;
  e.kind = kind;
  e.windowId = windowId;
  e.x = x;
  e.y = y;
  e.button = button;
  Deliver(e);
}

// Drains SDL's queue without waiting. Window, key and mouse events carry SDL's window id through
// to the sink; a quit has none.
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
          // A new size (full screen and back) needs the picture drawn at its new place.
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED: e.kind = EventKind::kExposed; break;
          // Leaving the window is reported as a move to (-1, -1). Here and for unlisted window
          // events, continue moves on to the next SDL event instead of reaching the shared Deliver
          // below.
          case SDL_WINDOWEVENT_LEAVE:
            DeliverMouse(EventKind::kMouseMove, -1, -1, 0, ev.window.windowID);
            continue;
          default: continue;
        }
        Deliver(e);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        DeliverKey(ev.type == SDL_KEYDOWN ? EventKind::kKeyDown : EventKind::kKeyUp, ev.key.keysym.sym,
                   ev.key.keysym.mod, ev.key.windowID);
        break;
      case SDL_TEXTINPUT:
        DeliverText(ev.text.text, ev.text.windowID);
        break;
      case SDL_MOUSEMOTION:
        DeliverMouse(EventKind::kMouseMove, ev.motion.x, ev.motion.y, 0, ev.motion.windowID);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // Any button other than left and right, the middle one included, counts as button 3.
        const int button = ev.button.button == SDL_BUTTON_LEFT    ? 1
                           : ev.button.button == SDL_BUTTON_RIGHT ? 2
                                                                  : 3;
        DeliverMouse(ev.type == SDL_MOUSEBUTTONDOWN ? EventKind::kMouseButtonDown : EventKind::kMouseButtonUp,
                     ev.button.x, ev.button.y, button, ev.button.windowID);
        break;
      }
      default:
        break;
    }
  }
}

// Declared ahead because LoadScript stamps the script's start with it.
uint32_t Now(PumpState& s);

void LoadScript(PumpState& s) {
  // Marked loaded before anything can fail, so a missing or unreadable file is reported once and
  // not retried on every pump.
  s.scriptLoaded = true;
  s.script = EventScript();
  s.nextScripted = 0;
  s.boxAnswers.clear();
  // Script time 0 is the clock's value at the first pump after a restart, before the file is even
  // read.
  s.scriptBase = Now(s);
  const char* path = std::getenv("ZANTH_EVENTS");
  if (!path || !*path) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "ZANTH_EVENTS: cannot open '%s'\n", path);
    return;
  }
  std::ostringstream text;
  text << in.rdbuf();
  s.script = ParseEventScript(text.str());
  for (const std::string& e : s.script.errors) std::fprintf(stderr, "ZANTH_EVENTS: %s (line skipped)\n", e.c_str());
  // Box answers are not input of the window: they wait for the next box.
  std::vector<ScriptedEvent> input;
  // Box answers keep file order; TakeScriptedBoxAnswer hands them out from the front.
  for (ScriptedEvent& e : s.script.events) {
    if (e.kind == ScriptedEvent::Kind::kBox) s.boxAnswers.push_back(e.text);
    else input.push_back(std::move(e));
  }
  s.script.events = std::move(input);
}

// With no clock installed, this is milliseconds since the first PumpEvents; the unsigned
// subtraction stays right across a wrap of the tick count.
uint32_t Now(PumpState& s) { return s.clock ? s.clock() : TickCountMs() - s.firstTick; }

// The reverse of Modifiers, using the left-hand keys, so a scripted key's modifiers survive the
// round trip through SDL.
uint16_t SdlMod(uint32_t m) {
  uint16_t mod = 0;
  if (m & kModShift) mod |= KMOD_LSHIFT;
  if (m & kModCtrl) mod |= KMOD_LCTRL;
  if (m & kModAlt) mod |= KMOD_LALT;
  return mod;
}

// The character a plain key press types as text (letters, digits, space).
uint32_t TypedCharacter(const ScriptedEvent& e) {
  // Ctrl or Alt makes the press a command that types no text. Letters come out lower case unless
  // Shift is held ('A' alone gives 'a'); digits and punctuation ignore Shift.
  if (e.modifiers & (kModCtrl | kModAlt)) return 0;
  const int32_t vk = e.virtualKey;
  if (vk >= 'A' && vk <= 'Z') return (e.modifiers & kModShift) ? uint32_t(vk) : uint32_t(vk - 'A' + 'a');
  if ((vk >= '0' && vk <= '9') || vk == ' ') return uint32_t(vk);
  if (vk == 0 && e.sdlKey > 32 && e.sdlKey < 127) return uint32_t(e.sdlKey);  // punctuation keys
  return 0;
}

// Sends the text as SDL_TEXTINPUT events of at most 16 bytes each, which fits the event's fixed
// text array with its terminating zero.
void PushSdlText(const std::string& chars, uint32_t windowId) {
  // Latin-1 to UTF-8, at most a few characters per event.
  std::string utf8;
  for (unsigned char c : chars) {
    if (c < 0x80) utf8 += char(c);
    else {
      // Latin-1 0xE9 becomes C3 A9: the top two bits go into the lead byte and the low six into
      // the continuation byte.
      utf8 += char(0xC0 | (c >> 6));
      utf8 += char(0x80 | (c & 0x3F));
    }
  }
  for (size_t at = 0; at < utf8.size();) {
    // n backs off while the byte just past the piece is a continuation byte, so no character is
    // split between two events; 20 ASCII characters go as 16 and then 4.
    size_t n = std::min<size_t>(utf8.size() - at, 16);
    while (at + n < utf8.size() && (static_cast<unsigned char>(utf8[at + n]) & 0xC0) == 0x80) --n;
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    ev.text.windowID = windowId;
    utf8.copy(ev.text.text, n, at);
    ev.text.text[n] = 0;
    SDL_PushEvent(&ev);
    at += n;
  }
}

// Where a scripted event lands: its window, and its point in the window's
// own pixels.
struct InjectTarget {
  uint32_t windowId = 0;
  int32_t x = 0, y = 0;
};

// A key press as SDL reports it: down, the character it types, up.
void PushSdlKey(const ScriptedEvent& e, uint32_t windowId) {
  // The key-up reuses this same event, so it carries the same key, scancode and modifiers as the
  // down; any typed text goes between the two.
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.windowID = windowId;
  ev.key.state = SDL_PRESSED;
  ev.key.keysym.sym = e.sdlKey;
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(e.sdlKey);
  ev.key.keysym.mod = SdlMod(e.modifiers);
  SDL_PushEvent(&ev);
  if (uint32_t c = TypedCharacter(e)) PushSdlText(std::string(1, char(c)), windowId);
  ev.type = SDL_KEYUP;
  ev.key.state = SDL_RELEASED;
  SDL_PushEvent(&ev);
}

// A button pressed, released, or both (a click), as SDL reports it.
void PushSdlButton(const ScriptedEvent& e, const InjectTarget& t) {
  using K = ScriptedEvent::Kind;
  SDL_Event ev{};
  ev.button.windowID = t.windowId;
  // Scripted button 2 is the right button; every other number presses the left one.
  ev.button.button = e.button == 2 ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
  ev.button.x = t.x;
  ev.button.y = t.y;
  ev.button.clicks = 1;
  // kClick sends both the press and the release; kDown sends only the press and kUp only the
  // release.
  if (e.kind != K::kUp) {
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.state = SDL_PRESSED;
    SDL_PushEvent(&ev);
  }
  if (e.kind != K::kDown) {
    ev.type = SDL_MOUSEBUTTONUP;
    ev.button.state = SDL_RELEASED;
    SDL_PushEvent(&ev);
  }
}

// One scripted event on the SDL back-end: pushed into SDL's queue, so that
// it takes the path a real one takes.
void InjectSdl(const ScriptedEvent& e, const InjectTarget& t) {
  using K = ScriptedEvent::Kind;
  SDL_Event ev{};
  switch (e.kind) {
    case K::kKey:
      PushSdlKey(e, t.windowId);
      return;
    case K::kText:
      PushSdlText(e.text, t.windowId);
      return;
    // Box lines never reach here, because LoadScript moves them into boxAnswers; the case only
    // completes the switch.
    case K::kBox:
      return;
    case K::kClose:
      ev.type = SDL_WINDOWEVENT;
      ev.window.windowID = t.windowId;
      ev.window.event = SDL_WINDOWEVENT_CLOSE;
      SDL_PushEvent(&ev);
      return;
    case K::kMove:
      ev.type = SDL_MOUSEMOTION;
      ev.motion.windowID = t.windowId;
      ev.motion.x = t.x;
      ev.motion.y = t.y;
      SDL_PushEvent(&ev);
      return;
    case K::kDown:
    case K::kUp:
    case K::kClick:
      PushSdlButton(e, t);
      return;
  }
}

// One scripted event on the headless back-end: delivered as our own events.
void InjectHeadless(const ScriptedEvent& e, const InjectTarget& t) {
  using K = ScriptedEvent::Kind;
  switch (e.kind) {
    case K::kKey: {
      const Uint16 mod = SdlMod(e.modifiers);
      // DeliverKey also delivers the control character after the down, so the order matches the
      // SDL path: down, characters, up.
      DeliverKey(EventKind::kKeyDown, e.sdlKey, mod, t.windowId);
      if (uint32_t c = TypedCharacter(e)) DeliverText(std::string(1, char(c)).c_str(), t.windowId);
      DeliverKey(EventKind::kKeyUp, e.sdlKey, mod, t.windowId);
      return;
    }
    case K::kText:
      // Each byte is one Latin-1 character, delivered without any key events.
      for (unsigned char c : e.text) {
        Event ch;
        ch.kind = EventKind::kCharacter;
        ch.windowId = t.windowId;
        ch.character = c;
        Deliver(ch);
      }
      return;
    case K::kBox:
      return;
    case K::kClose: {
      Event ev;
      ev.kind = EventKind::kWindowClose;
      ev.windowId = t.windowId;
      Deliver(ev);
      return;
    }
    case K::kMove:
      DeliverMouse(EventKind::kMouseMove, t.x, t.y, 0, t.windowId);
      return;
    case K::kDown:
    case K::kUp:
    case K::kClick:
      // The pointer is moved to the point before the button acts, so the sink knows where it is.
      // The button number passes through unchanged here, unlike in PushSdlButton.
      DeliverMouse(EventKind::kMouseMove, t.x, t.y, 0, t.windowId);
      if (e.kind != K::kUp) DeliverMouse(EventKind::kMouseButtonDown, t.x, t.y, e.button, t.windowId);
      if (e.kind != K::kDown) DeliverMouse(EventKind::kMouseButtonUp, t.x, t.y, e.button, t.windowId);
      return;
  }
}

// One scripted event, as the backend would have produced it.
void Inject(const ScriptedEvent& e, PumpState& s) {
  // The window turns the script's coordinates into its own pixels; the raw values stay only when
  // no window is set.
  InjectTarget t;
  t.windowId = s.window ? s.window->id() : 0;
  t.x = e.x;
  t.y = e.y;
  if (s.window) s.window->ToWindow(e.x, e.y, t.x, t.y);
  if (ActiveBackend() == Backend::kSdl) InjectSdl(e, t);
  else InjectHeadless(e, t);
}

void PumpScripted(PumpState& s) {
  if (!s.scriptLoaded) LoadScript(s);
  // Once every input line is taken, the clock is not even read.
  if (s.nextScripted >= s.script.events.size()) return;
  const uint32_t now = Now(s) - s.scriptBase;
  // Input goes to the window: until one is open, due events wait for it.
  if (!s.window) return;
  // Takes every due event in list order and stops at the first one not yet due. Events that fell
  // due while no window was open all go at once here.
  while (s.nextScripted < s.script.events.size() && s.script.events[s.nextScripted].atMs <= now) {
    Inject(s.script.events[s.nextScripted++], s);
  }
}

}  // namespace

// Each answer is used once. The result is false before the first pump, when no script is given, or
// once every answer is taken.
bool TakeScriptedBoxAnswer(std::string& button) {
  // The answers are read with the rest of the file at the first pump.
  PumpState& s = State();
  if (s.boxAnswers.empty()) return false;
  button = s.boxAnswers.front();
  s.boxAnswers.pop_front();
  return true;
}

// False until the first pump has read the script, so the program is not told that input has ended
// before the script could start.
bool HeadlessInputExhausted() {
  PumpState& s = State();
  return ActiveBackend() == Backend::kHeadless && s.scriptLoaded && s.nextScripted >= s.script.events.size() &&
         s.posted.empty();
}

void SetScriptedEventWindow(const Window* window) { State().window = window; }

// Names that SDL does not know give 0, as do known keys that VirtualKeyOf does not map.
int32_t VirtualKeyOfName(const char* sdlKeyName) {
  const SDL_Keycode k = SDL_GetKeyFromName(sdlKeyName);
  return k == SDLK_UNKNOWN ? 0 : VirtualKeyOf(k);
}

// Alt suppresses every control character. Ctrl+C gives 'C' - 'A' + 1 = 3, and Backspace, Tab,
// Return and Escape type their own codes with or without Ctrl.
uint32_t ControlCharacterOf(int32_t virtualKey, uint32_t modifiers) {
  if (modifiers & kModAlt) return 0;
  switch (virtualKey) {
    case 0x08: case 0x09: case 0x0D: case 0x1B: return uint32_t(virtualKey);
    default: break;
  }
  if ((modifiers & kModCtrl) && virtualKey >= 'A' && virtualKey <= 'Z') return uint32_t(virtualKey - 'A' + 1);
  return 0;
}

void SetEventSink(EventSink sink, void* context) {
  State().sink = sink;
  State().context = context;
}

// A null `context` just skips reporting the context.
EventSink CurrentEventSink(void** context) {
  if (context) *context = State().context;
  return State().sink;
}

void SetEventClock(EventClock clock) { State().clock = clock; }

// Pending posted events are dropped too. The start time is stamped anew by LoadScript at the next
// pump, while the sink, clock and window stay as they are.
void RestartScriptedInput() {
  PumpState& s = State();
  s.scriptLoaded = false;
  s.script = EventScript();
  s.nextScripted = 0;
  s.boxAnswers.clear();
  s.posted.clear();
}

void PostEvent(const Event& event) { State().posted.push_back(event); }

// The first call starts the default clock. Scripted events go first, so on SDL their pushed copies
// are read back by PumpSdl in this same call; then come posted events in the order posted, then
// SDL's queue.
void PumpEvents() {
  PumpState& s = State();
  if (!s.started) {
    s.started = true;
    s.firstTick = TickCountMs();
  }
  PumpScripted(s);
  while (!s.posted.empty()) {
    Event e = s.posted.front();
    s.posted.pop_front();
    Deliver(e);
  }
  if (ActiveBackend() == Backend::kSdl) PumpSdl();
}

}  // namespace platform
