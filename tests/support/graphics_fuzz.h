#pragma once
// The body of the graphics readers' fuzz targets: opens the bytes with one
// format's decoder and decodes its frames (the first few and the last, so a
// hostile frame count costs little), the way the reader handle does.

#include <algorithm>
#include <cstdint>
#include <string>

#include "qelutil/graphics/readers/frame_decoder.h"

namespace gfxfuzz {

using Opener = qel::graphics::DecoderResult (*)(std::unique_ptr<qel::graphics::ByteSource>);

inline void DecodeFrames(Opener open, const uint8_t* data, size_t size) {
  qel::graphics::DecoderResult opened = open(qel::graphics::MemorySource(data, size));
  if (!opened) {
    if (opened.status().message().empty()) __builtin_trap();  // a refusal always says why
    return;
  }
  const std::unique_ptr<qel::graphics::FrameDecoder> decoder = opened.take();
  if (!decoder) __builtin_trap();  // an ok result holds a decoder
  const uint32_t count = decoder->info().frameCount;
  qel::graphics::DecodedFrame frame;
  for (uint32_t i = 0; i < std::min<uint32_t>(count, 8); ++i) {
    const qel::graphics::ReadStatus status = decoder->Frame(i, frame);
    if (!status) {
      if (status.message().empty()) __builtin_trap();
      return;
    }
    const size_t expected = static_cast<size_t>(frame.width) * frame.height * (frame.indexed ? 1 : 3);
    if (frame.pixels.size() != expected) __builtin_trap();
  }
  if (count > 8) (void)decoder->Frame(count - 1, frame);
}

}  // namespace gfxfuzz
