#pragma once
// Plain block kernels: the reference the SIMD kernels must match.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decoder/byte_order.h"
#include "decoder/video_decode.h"

namespace zanth::video_detail {

struct ScalarKernels {
  // px row r, column c = bit 4r + c of the pattern ? high : low.
  static void TwoColour(uint8_t px[16], uint32_t low, uint32_t high, uint32_t pattern) {
    const uint32_t lowRow = low * 0x01010101u;
    const uint32_t highRow = high * 0x01010101u;
    for (int r = 0; r < 4; ++r) {
      const uint32_t m = NibbleMask((pattern >> (4 * r)) & 15);
      const uint32_t row = (lowRow & ~m) | (highRow & m);
      std::memcpy(px + 4 * r, &row, 4);
    }
  }

  static void Fill(uint8_t px[16], uint32_t colour) { std::memset(px, static_cast<int>(colour & 0xFF), 16); }

  template <int Bpp, YMode Y>
  static void Put(uint8_t* dst, ptrdiff_t pitch, const uint8_t px[16], const uint16_t* colours) {
    for (int r = 0; r < 4; ++r) {
      uint8_t line[8];
      if constexpr (Bpp == 1) {
        std::memcpy(line, px + 4 * r, 4);
      } else {
        for (int c = 0; c < 4; ++c) {
          const uint16_t v = colours[px[4 * r + c]];
          std::memcpy(line + 2 * c, &v, 2);
        }
      }
      if constexpr (Y == YMode::kNone) {
        std::memcpy(dst + r * pitch, line, 4 * Bpp);
      } else {
        std::memcpy(dst + 2 * r * pitch, line, 4 * Bpp);
        if constexpr (Y == YMode::kDouble) std::memcpy(dst + (2 * r + 1) * pitch, line, 4 * Bpp);
      }
    }
  }

  // Byte c of the mask is 0xFF when bit c of the nibble is set (little-endian).
  static uint32_t NibbleMask(uint32_t nibble) {
    uint32_t m = 0;
    for (int c = 0; c < 4; ++c)
      if (nibble & (1u << c)) m |= 0xFFu << (8 * c);
    return m;
  }
};

}  // namespace zanth::video_detail
