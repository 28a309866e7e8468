#pragma once
// The plain median cut the palette maker is measured against: boxes of
// pixels split at the median of their widest channel until there are enough,
// each box's mean a palette entry, each pixel its nearest entry.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quantbench {

// Palette of at most `colours` entries (RGB triples) for `pixels` RGB pixels.
std::vector<uint8_t> MedianCutPalette(const uint8_t* rgb, size_t pixels, int colours);

// Nearest entry by plain squared distance.
void MapNearest(const uint8_t* rgb, size_t pixels, const std::vector<uint8_t>& palette, uint8_t* indices);

}  // namespace quantbench
