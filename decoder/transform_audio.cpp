#include "decoder/transform_audio.h"

// Placeholder until the transform decoder lands: tracks coded this way do not
// open, so their files play without that sound.

namespace zanth {

TransformDecoder* TransformDecoderCreate(uint32_t, uint32_t, TransformVariant) { return nullptr; }
void TransformDecoderFree(TransformDecoder*) {}
void TransformDecoderReset(TransformDecoder*) {}
bool TransformDecodeChunk(TransformDecoder*, const uint8_t*, size_t, uint32_t, uint8_t*, uint8_t*, uint8_t*) {
  return false;
}

}  // namespace zanth
