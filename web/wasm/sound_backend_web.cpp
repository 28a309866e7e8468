// The web build's choice of sound back-end, in place of the native one
// (decoder/sound_backend.cpp picks between SDL and headless): the page's
// AudioWorklet device when it can play, otherwise none, and the file is
// timed by the clock. The interface is the decoder's (decoder/sound_backend.h).

#include "decoder/sound_backend.h"
#include "decoder/zanth.h"
#include "platform/audio_web.h"

namespace zanth {
namespace {

const SoundBackend*& Installed() {
  static const SoundBackend* table = nullptr;
  return table;
}

}  // namespace

const SoundBackend& InstalledSoundBackend() {
  if (!Installed()) Installed() = &platform::WebSoundBackend();
  return *Installed();
}

bool InstallSoundBackend(const SoundBackend& backend) {
  if (!Installed()) Installed() = &backend;
  return Installed() == &backend;
}

}  // namespace zanth

// There is one kind of device in a browser.
bool ZanthSoundViaDirectSound(void* /*soundObject*/) { return false; }

void ZanthSoundWindow(void* /*window*/) {}
