/*
 * Builds repeatable footage for the decode benchmarks. Each frame starts as a copy of a fixed
 * tiled background, then five sliding rectangles and a patch of noise redrawn every frame are
 * painted over it. SixBitPalette reduces the palette to the 6-bit components the Zanther writer
 * takes.
 */
#include "bench/decode/synthetic_movie.h"

#include <cstddef>

namespace bench {

Footage MakeFootage(uint32_t width, uint32_t height, int frameCount) {
  Footage f;
  f.width = width;
  f.height = height;
  f.palette.resize(768);
  for (int i = 0; i < 256; ++i) {
    f.palette[3 * i] = static_cast<uint8_t>(i);
    f.palette[3 * i + 1] = static_cast<uint8_t>((i * 3) & 255);
    f.palette[3 * i + 2] = static_cast<uint8_t>(255 - i);
  }
  // Background: large flat tiles with two-tone edges.
  std::vector<uint8_t> background(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // Tiles are 32x24 with 2-pixel edges; at x = 70, y = 50 the tile is (2 + 2*7) % 12 = 4 and
      // the pixel is off the edge, so its index is 16 + 4*8 = 48.
      const uint32_t tile = (x / 32 + y / 24 * 7) % 12;
      const bool edge = (x % 32) < 2 || (y % 24) < 2;
      background[size_t{y} * width + x] = static_cast<uint8_t>(edge ? 200 + tile : 16 + tile * 8);
    }
  // The fixed seed makes every run produce the same noise.
  uint32_t seed = 12345;
  auto rnd = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int n = 0; n < frameCount; ++n) {
    std::vector<uint8_t> img = background;
    // Sliding objects.
    for (int o = 0; o < 5; ++o) {
      const uint32_t w = width / 10 + o * 6, h = height / 8 + o * 4;
      // The modulo keeps each rectangle wholly inside the frame as it slides.
      const uint32_t x0 = (o * width / 5 + n * (3 + o)) % (width - w);
      const uint32_t y0 = (o * height / 6 + n * (1 + o % 3)) % (height - h);
      for (uint32_t y = y0; y < y0 + h; ++y)
        for (uint32_t x = x0; x < x0 + w; ++x) {
          // The 3-pixel rim runs along the top and left sides only; the interior alternates
          // between two indices in 8-pixel columns.
          const bool rim = x - x0 < 3 || y - y0 < 3;
          img[size_t{y} * width + x] = static_cast<uint8_t>(rim ? 250 : 100 + o * 20 + ((x - x0) / 8 % 2));
        }
    }
    // A detailed patch (a "face") that changes every frame.
    const uint32_t px = width / 2, py = height / 3;
    for (uint32_t y = py; y < py + height / 12; ++y)
      for (uint32_t x = px; x < px + width / 16; ++x) img[size_t{y} * width + x] = static_cast<uint8_t>(rnd() % 64 + 60);
    f.frames.push_back(std::move(img));
  }
  return f;
}

std::vector<std::array<uint8_t, 3>> SixBitPalette(const Footage& footage) {
  std::vector<std::array<uint8_t, 3>> palette(256);
  for (size_t i = 0; i < 256; ++i)
    palette[i] = {static_cast<uint8_t>(footage.palette[3 * i] >> 2), static_cast<uint8_t>(footage.palette[3 * i + 1] >> 2),
                  static_cast<uint8_t>(footage.palette[3 * i + 2] >> 2)};
  return palette;
}

}  // namespace bench
