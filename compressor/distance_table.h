#pragma once
// The colour distances of one palette: entry (i, j) is the Euclidean distance
// of entries i and j in 8-bit RGB, rounded to the nearest integer, times 100
// (0 to 44200). Rows are contiguous, so the distances from one colour to the
// whole palette are one 1 KiB row, the access pattern of the colour search.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zanthc {

class DistanceTable {
 public:
  DistanceTable();
  // Rebuilds the distances and brightnesses from 768 bytes of palette (R, G, B).
  void Build(const uint8_t* palette);

  uint32_t operator()(uint8_t i, uint8_t j) const { return distance_[size_t{i} << 8 | j]; }
  const uint32_t* Row(uint8_t i) const { return &distance_[size_t{i} << 8]; }
  // The same distances divided by 100 (every one is a multiple of 100): 0 to
  // 442, so that 16 of them times counts up to 16 still fit 16 bits.
  const uint16_t* Row16(uint8_t i) const { return &units_[size_t{i} << 8]; }
  // Red plus green plus blue (0 to 765).
  uint32_t Brightness(uint8_t i) const { return brightness_[i]; }

 private:
  std::vector<uint32_t> distance_;
  std::vector<uint16_t> units_;
  uint32_t brightness_[256] = {};
};

}  // namespace zanthc
