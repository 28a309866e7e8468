#pragma once
// Long films for the seeking benchmarks, made without encoding every frame:
// the records of a short film repeated in play order. Without restart points
// the short film's ring frame joins each cycle to the next; with them, every
// cycle starts with a key frame that carries all 256 colours.

#include <cstdint>
#include <vector>

namespace bench {

struct LongFilmSpec {
  uint32_t width = 640, height = 480;
  uint32_t frames = 9000;          // ten minutes at 15 frames a second
  uint32_t cycleFrames = 300;      // frames encoded; the rest repeat them
  bool restartPoints = false;      // a restart point at the start of every cycle
};

std::vector<uint8_t> MakeLongFilm(const LongFilmSpec& spec);

}  // namespace bench
