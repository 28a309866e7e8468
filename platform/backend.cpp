#include "platform/backend.h"

#include "platform/audio_sdl.h"
#include "platform/debug_output.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

bool EnvIsOne(const char* name) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, "1") == 0;
}

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// SDL falls back to its "offscreen" driver when the display cannot be
// reached at that moment (a busy X server): the program would then believe it
// shows a window that nobody can see. Unless that driver was asked for, a
// display that does not answer is tried again a few times, and then the
// program runs headless, saying why with the debug output.
bool StartSdlVideo() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) SDL_Delay(200);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) continue;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (!invisible || (asked && *asked)) return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  DebugOutput("The display does not answer - running without a window\r\n");
  return false;
}

struct BackendState {
  bool decided = false;
  Backend backend = Backend::kHeadless;
  bool sdlVideo = false;
};

BackendState& Stored() {
  static BackendState state;
  return state;
}

// Decided at the first call after start or after a shutdown.
BackendState& State() {
  BackendState& state = Stored();
  if (state.decided) return state;
  state = BackendState{};
  state.decided = true;
  if (EnvIsOne("ZANTH_HEADLESS")) return state;
  if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) return state;
  if (!StartSdlVideo()) return state;
  state.backend = Backend::kSdl;
  state.sdlVideo = true;
  return state;
}

}  // namespace

Backend ActiveBackend() { return State().backend; }

bool SdlVideoReady() { return State().sdlVideo; }

void ShutdownBackend() {
  // Sound may have started SDL without a window (a sound device in a
  // headless run, a test); whatever part of SDL is up goes down, and the
  // next start decides and starts everything anew.
  if (SDL_WasInit(0) != 0) {
    ShutdownSdlAudio();
    SDL_Quit();
  }
  Stored() = BackendState{};
}

}  // namespace platform
