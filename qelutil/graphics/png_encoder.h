#pragma once
// The one place that drives libpng's writer: a picture of 8-bit samples, as
// palette indices or RGB triples, to the bytes of a PNG file in memory. The
// still-picture writer, zthdump's frames and the thumbnailer all write PNG
// through it.
//
//   qel::graphics::PngImage p{width, height, true, indices, width, palette};
//   std::vector<uint8_t> file;
//   if (qel::graphics::EncodePng(p, file)) Save(file);

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qel::graphics {

struct PngImage {
  uint32_t width = 0, height = 0;
  bool indexed = true;               // palette indices, else RGB triples
  const uint8_t* pixels = nullptr;   // rows of `stride` bytes, top row first
  size_t stride = 0;
  const uint8_t* palette = nullptr;  // 256 RGB triples when indexed
};

// The whole file: no interlacing, libpng's default compression and filters,
// a 256-entry palette for indexed pictures. False, with `out` empty, when
// libpng fails (out of memory, a size it refuses).
bool EncodePng(const PngImage& picture, std::vector<uint8_t>& out);

}  // namespace qel::graphics
