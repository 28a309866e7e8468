#pragma once
// Reads 8-bit palette PNG files (snapshots, zthdump frames) for tests.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zthtest {

struct PaletteImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> indices;                 // width x height
  std::vector<std::array<uint8_t, 3>> palette;  // as stored (up to 256 entries)
  // The colour of pixel (x, y).
  std::array<uint8_t, 3> Colour(uint32_t x, uint32_t y) const { return palette.at(indices.at(size_t{y} * width + x)); }
};

// False when the file is missing or not an 8-bit palette PNG.
[[nodiscard]] bool ReadPalettePng(const std::string& path, PaletteImage& out);

// Any PNG as 8-bit RGB pixels (width x height x 3); false when unreadable.
[[nodiscard]] bool ReadRgbPng(const std::string& path, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgb);

}  // namespace zthtest
