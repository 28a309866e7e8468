/*
 * Builds the encoded bytes of a seeking-test film: a still pattern of 8-pixel blocks with a moving
 * band, palettes on some frames, and a ring image; the frames, palettes and ring image go into a
 * Movie that EncodeMovie turns into the file.
 */
#include "tests/support/band_film.h"

#include <algorithm>
#include <array>

#include "tests/support/zth_writer.h"

namespace zthtest {

std::vector<uint8_t> BandFilm(const BandFilmSpec& s) {
  Movie m;
  m.width = s.width;
  m.height = s.height;
  m.frameRate = s.frameRate;
  m.ringFrame = true;
  for (uint32_t f = 0; f < s.frames; ++f) {
    std::vector<uint8_t> img(size_t{s.width} * s.height);
    for (uint32_t y = 0; y < s.height; ++y)
      for (uint32_t x = 0; x < s.width; ++x) img[y * s.width + x] = uint8_t((x / 8 + y / 8) % 5);
    for (uint32_t y = 8; y < 40; ++y)
      for (uint32_t x = 0; x < 12; ++x) img[y * s.width + (x + 4 * f) % s.width] = uint8_t(10 + f % 6);
    m.images.push_back(std::move(img));
    std::vector<std::array<uint8_t, 3>> palette(256);
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t((i * 5 + f) % 64), uint8_t(i % 64), uint8_t(63 - i % 64)};
    // An empty palette is pushed for frames without one, so palettes stays index-aligned with
    // images; with paletteEvery 12, frames 0, 12, 24 and 36 carry one.
    m.palettes.push_back(f % s.paletteEvery == 0 ? palette : std::vector<std::array<uint8_t, 3>>{});
  }
  m.ringImage = m.images[0];
  // Marks the bottom-left 4 by 4 pixels of the copied first image with 30, so the ring image
  // differs from frame 0.
  for (uint32_t y = s.height - 4; y < s.height; ++y) std::fill_n(m.ringImage.begin() + y * s.width, 4, uint8_t(30));
  return EncodeMovie(m);
}

}  // namespace zthtest
