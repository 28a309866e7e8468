#include "platform/backend.h"

#include "platform/audio_sdl.h"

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
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return state;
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
