#pragma once
// Every frame of a graphics file as RGB bytes, through the graphics reader
// (for comparing what a writer made with its source, or what two files
// show). Empty when the file cannot be read.

#include <cstdint>
#include <string>
#include <vector>

#include "qelutil/graphics/gfile_ptr.h"

namespace zthtest {

inline std::vector<std::vector<uint8_t>> ReadRgbFrames(const std::string& path, int* width = nullptr) {
  std::vector<std::vector<uint8_t>> frames;
  qel::graphics::GFilePtr reader(qel::graphics::GFileOpen(path.c_str(), qel::graphics::kGFileCopyPalette, nullptr, "", {}));
  qel::graphics::GFile* g = reader.get();
  if (!g) return frames;
  if (width) *width = g->width;
  while (qel::graphics::GFileGet(g)) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < g->height; ++y)
      for (int x = 0; x < g->width; ++x)
        for (int c = 0; c < 3; ++c) rgb.push_back(g->palette[3 * g->pixels[size_t(y) * g->rowWidth + x] + c]);
    frames.push_back(std::move(rgb));
  }
  return frames;
}

// The frames read in true colour, with what the reader says of the file.
struct Frames {
  std::string kindName;
  int32_t width = 0, height = 0, depth = 0;
  std::vector<std::vector<uint8_t>> rgb;  // width * height * 3 per frame
};

inline Frames ReadTrueColourFrames(const std::string& name) {
  Frames f;
  qel::graphics::GFilePtr reader(qel::graphics::GFileOpen(name.c_str(), qel::graphics::kGFileTrueColour, nullptr, "", {}));
  qel::graphics::GFile* g = reader.get();
  if (!g) return f;
  f.kindName = g->kindName;
  f.width = g->width;
  f.height = g->height;
  f.depth = g->depth;
  while (qel::graphics::GFileGet(g)) {
    std::vector<uint8_t> frame;
    for (int32_t y = 0; y < g->height; ++y) {
      const uint8_t* row = g->pixels + size_t(y) * size_t(g->rowWidth);
      frame.insert(frame.end(), row, row + size_t(g->width) * 3);
    }
    f.rgb.push_back(std::move(frame));
  }
  return f;
}

}  // namespace zthtest
