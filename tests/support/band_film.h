#pragma once
// A small film for seeking tests of the players: a band moving over a still
// background (most frames change only some blocks), a new palette every few
// frames, and a ring frame that leaves one block of its own in the bottom
// left corner, so that every lap after the first differs from the first.

#include <cstdint>
#include <vector>

namespace zthtest {

struct BandFilmSpec {
  uint32_t width = 64, height = 48;  // at least 48 lines: the band covers lines 8 to 39
  uint32_t frames = 48;
  int32_t frameRate = 40;
  uint32_t paletteEvery = 12;
};

std::vector<uint8_t> BandFilm(const BandFilmSpec& spec);

}  // namespace zthtest
