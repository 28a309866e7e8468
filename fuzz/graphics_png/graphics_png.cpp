// Feeds arbitrary bytes to the png reader of the graphics library.

#include "tests/support/graphics_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfxfuzz::DecodeFrames(qel::graphics::OpenPng, data, size);
  return 0;
}
