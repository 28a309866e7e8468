#pragma once
// Reads every frame of a graphics file back through the library's reader as
// RGB, so that tests can compare what two files show.

#include <cstdint>
#include <string>
#include <vector>

#include "qelutil/graphics/gfile.h"

namespace toolstest {

struct Frames {
  std::string kindName;
  int32_t width = 0, height = 0, depth = 0;
  std::vector<std::vector<uint8_t>> rgb;  // width * height * 3 per frame
};

inline Frames ReadFrames(const std::string& name) {
  Frames f;
  GFile* g = GFileOpen(name.c_str(), kGFileTrueColour, nullptr, "", {});
  if (!g) return f;
  f.kindName = g->kindName;
  f.width = g->width;
  f.height = g->height;
  f.depth = g->depth;
  while (GFileGet(g)) {
    std::vector<uint8_t> frame;
    for (int32_t y = 0; y < g->height; ++y) {
      const uint8_t* row = g->pixels + size_t(y) * size_t(g->rowWidth);
      frame.insert(frame.end(), row, row + size_t(g->width) * 3);
    }
    f.rgb.push_back(std::move(frame));
  }
  GFileClose(g);
  return f;
}

}  // namespace toolstest
