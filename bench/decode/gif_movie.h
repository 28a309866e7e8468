#pragma once
// The same footage as an animated GIF, each frame stored as the rectangle
// that changed since the previous one, and decoded with giflib.

#include <cstdint>
#include <vector>

#include "bench/decode/synthetic_movie.h"

namespace bench {

std::vector<uint8_t> EncodeGif(const Footage& f);
// Decodes every frame's raster (DGifSlurp); returns the frame count or -1.
int DecodeGif(const std::vector<uint8_t>& gif);

}  // namespace bench
