#pragma once
// Synthetic footage of typical motion: a still textured background with a
// few flat-shaded objects sliding over it and a small area of fine detail
// that changes every frame.

#include <array>
#include <cstdint>
#include <vector>

namespace bench {

struct Footage {
  uint32_t width = 0, height = 0;
  std::vector<std::vector<uint8_t>> frames;  // 8-bit indices
  std::vector<uint8_t> palette;              // 256 x RGB, 8 bits
};

Footage MakeFootage(uint32_t width, uint32_t height, int frameCount);

// The footage's palette with 6-bit components, as a Zanther palette chunk gives them.
std::vector<std::array<uint8_t, 3>> SixBitPalette(const Footage& footage);

}  // namespace bench
