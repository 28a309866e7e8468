// Feeds arbitrary bytes to the film reader (libavformat's demuxers of the
// containers we take, libavcodec's decoders, the frame timing above them).

#include "tests/support/graphics_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfxfuzz::DecodeFrames(qel::graphics::OpenFilm, data, size);
  return 0;
}
