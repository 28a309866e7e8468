// Feeds arbitrary bytes to the avi reader of the graphics library.

#include "qelutil/input/avi_audio.h"
#include "tests/support/graphics_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfxfuzz::DecodeFrames(qel::graphics::OpenAvi, data, size);
  // The sound stream of the same bytes, as the sound readers take it.
  qel::input::AviAudioStream audio;
  if (audio.OpenMemory(data, size).ok()) {
    uint8_t buffer[4096];
    for (int i = 0; i < 64 && audio.Read(buffer, sizeof buffer); ++i) {
    }
  }
  return 0;
}
