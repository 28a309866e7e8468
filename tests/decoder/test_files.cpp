/*
 * Helpers that build test inputs and run the decoder: deterministic images made of 4x4 blocks,
 * palettes of 6-bit colours, temporary files with optional filler in front, and decoding the
 * current frame into an 8-bit buffer sized to the header's width and height.
 */
#include "tests/decoder/test_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/files.h"

namespace zthtest {

std::vector<uint8_t> PatternImage(uint32_t width, uint32_t height, uint32_t seed, int colours) {
  std::vector<uint8_t> img(size_t{width} * height);
  uint32_t s = seed * 2654435761u + 1;
  auto next = [&] {
    s = s * 1103515245u + 12345u;
    return s >> 16;
  };
  for (uint32_t by = 0; by < height; by += 4)
    for (uint32_t bx = 0; bx < width; bx += 4) {
      // Each 4x4 block is solid a (kind 0), a random mix of a and b (kind 1), or any colour per
      // pixel (kind 2), and is clipped at the right and bottom edges.
      const uint32_t kind = next() % 3;
      const uint8_t a = static_cast<uint8_t>(next() % colours), b = static_cast<uint8_t>(next() % colours);
      for (uint32_t y = by; y < by + 4 && y < height; ++y)
        for (uint32_t x = bx; x < bx + 4 && x < width; ++x) {
          uint8_t v = a;
          if (kind == 1) v = (next() & 1) ? a : b;
          if (kind == 2) v = static_cast<uint8_t>(next() % colours);
          img[size_t{y} * width + x] = v;
        }
    }
  return img;
}

std::vector<std::array<uint8_t, 3>> TestPalette(uint32_t seed) {
  std::vector<std::array<uint8_t, 3>> p(256);
  for (uint32_t i = 0; i < 256; ++i)
    p[i] = {static_cast<uint8_t>((i * 7 + seed) % 64), static_cast<uint8_t>((i * 13 + seed * 3) % 64),
            static_cast<uint8_t>((i * 29 + seed * 5) % 64)};
  return p;
}

TempFile::TempFile(const std::vector<uint8_t>& bytes, size_t prefix) {
  path_ = "/tmp/zth_test_XXXXXX";
  (void)platform::CreateUniqueFile(path_);
  std::ofstream out(path_, std::ios::binary);
  // prefix filler bytes of 'x' come before the data in the file.
  const std::vector<char> pad(prefix, 'x');
  out.write(pad.data(), static_cast<std::streamsize>(pad.size()));
  // The stream closes when the constructor returns, so the file is complete before path() is used.
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

std::vector<uint8_t> DecodeTo8Bit(Zanth* z, std::vector<uint8_t>& buffer) {
  const uint32_t w = z->header.width, h = z->header.height;
  // The buffer is reallocated only when its size differs, so a reused buffer keeps the previous
  // frame's pixels.
  if (buffer.size() != size_t{w} * h) buffer.assign(size_t{w} * h, 0);
  ZanthSetOutput(z, 0, 0, w, h, buffer.data(), 0);
  ZanthDecodeFrame(z);
  // The caller gets a copy, and the buffer stays attached as the handle's output.
  return buffer;
}

}  // namespace zthtest
