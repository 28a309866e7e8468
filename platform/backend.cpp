#include "platform/backend.h"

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
  Backend backend = Backend::kHeadless;
  bool sdlVideo = false;
};

BackendState& State() {
  static BackendState state = [] {
    BackendState s;
    if (EnvIsOne("ZANTH_HEADLESS")) return s;
    if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) return s;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return s;
    s.backend = Backend::kSdl;
    s.sdlVideo = true;
    return s;
  }();
  return state;
}

}  // namespace

Backend ActiveBackend() { return State().backend; }

bool SdlVideoReady() { return State().sdlVideo; }

void ShutdownBackend() {
  BackendState& s = State();
  if (s.sdlVideo) {
    SDL_Quit();
    s.sdlVideo = false;
    s.backend = Backend::kHeadless;
  }
}

}  // namespace platform
