// Feeds arbitrary bytes to the zanth reader of the graphics library.

#include "tests/support/graphics_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfxfuzz::DecodeFrames(
      [](std::unique_ptr<qel::graphics::ByteSource> s) { return qel::graphics::OpenZanthFile(std::move(s), "input.zth"); },
      data, size);
  return 0;
}
