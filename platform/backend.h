#pragma once
// Chooses between the two platform backends once per process.
//
// SDL: a real window, real sound and SDL's message boxes; used when a display
// is available. Headless: no display needed; message boxes go to stderr, the
// window is an off-screen surface and sound is consumed at its real rate.
// Headless is chosen when ZANTH_HEADLESS=1, when neither DISPLAY nor
// WAYLAND_DISPLAY is set, or when SDL's video system cannot start.

namespace platform {

enum class Backend { kHeadless, kSdl };

// The backend in force; decided at the first call and fixed until ShutdownBackend.
Backend ActiveBackend();

// True when the SDL video subsystem is up (only with Backend::kSdl).
bool SdlVideoReady();

// Releases what the backend holds (every SDL subsystem, the sound devices of
// tracks still open included). Safe to call more than once; a later call of
// ActiveBackend (or a sound device opening) starts afresh.
void ShutdownBackend();

}  // namespace platform
