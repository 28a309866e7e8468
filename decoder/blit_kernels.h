#pragma once
// The row kernels behind the blitter and the row primitives: a plain set and
// a SIMD set that give the same bytes. Each user picks its set through
// ChosenBlitKernels (which follows ZanthMMXMode); tests compare the sets.

#include <cstdint>

namespace zanth {

struct BlitKernels {
  bool simd = false;
  // dest[2i] = dest[2i + 1] = source[i].
  void (*double8)(uint8_t* dest, const uint8_t* source, uint32_t width);
  // dest holds 16-bit colours (little-endian, any alignment): colours[source[i]].
  void (*convert16)(uint8_t* dest, const uint8_t* source, uint32_t width, const uint16_t* colours);
  // Each colour written twice: 4 bytes per source pixel.
  void (*double16)(uint8_t* dest, const uint8_t* source, uint32_t width, const uint16_t* colours);
  void (*keyed)(uint8_t* dest, const uint8_t* source, uint32_t width, uint8_t key);
  void (*keyedOver)(uint8_t* dest, const uint8_t* source, const uint8_t* background, uint32_t width, uint8_t key);
  void (*masked)(uint8_t* dest, const uint8_t* source, const uint8_t* mask, uint32_t width, uint8_t key);
};

const BlitKernels& ScalarBlitKernels();
// The SSE2 set, or null when this build or processor has none.
const BlitKernels* Sse2BlitKernels();
// The SIMD set when ZanthMMXMode allows it and the processor has it, else the plain one.
const BlitKernels& ChosenBlitKernels();

}  // namespace zanth
