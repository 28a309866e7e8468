#pragma once
// Every frame of a graphics file as RGB bytes, through the graphics reader
// (for comparing what a writer made with its source). Empty when the file
// cannot be read.

#include <cstdint>
#include <string>
#include <vector>

#include "qelutil/graphics/gfile.h"

namespace zthtest {

inline std::vector<std::vector<uint8_t>> ReadRgbFrames(const std::string& path, int* width = nullptr) {
  std::vector<std::vector<uint8_t>> frames;
  GFile* g = GFileOpen(path.c_str(), kGFileCopyPalette, nullptr, "", {});
  if (!g) return frames;
  if (width) *width = g->width;
  while (GFileGet(g)) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < g->height; ++y)
      for (int x = 0; x < g->width; ++x)
        for (int c = 0; c < 3; ++c) rgb.push_back(g->palette[3 * g->pixels[size_t(y) * g->rowWidth + x] + c]);
    frames.push_back(std::move(rgb));
  }
  GFileClose(g);
  return frames;
}

}  // namespace zthtest
