#include "compressor/distance_table.h"

#include <cmath>

namespace zanthc {

DistanceTable::DistanceTable() : distance_(65536, 0), units_(65536, 0) {}

void DistanceTable::Build(const uint8_t* palette) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* a = palette + 3 * i;
    brightness_[i] = uint32_t{a[0]} + a[1] + a[2];
    for (int j = 0; j <= i; ++j) {
      const uint8_t* b = palette + 3 * j;
      const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
      // The squared sum is an exact integer; lround of its root rounds halves up,
      // which cannot happen for an integer below 195076 anyway.
      const uint32_t units = static_cast<uint32_t>(std::lround(std::sqrt(double(dr * dr + dg * dg + db * db))));
      distance_[size_t(i) << 8 | j] = distance_[size_t(j) << 8 | i] = units * 100;
      units_[size_t(i) << 8 | j] = units_[size_t(j) << 8 | i] = static_cast<uint16_t>(units);
    }
  }
}

}  // namespace zanthc
