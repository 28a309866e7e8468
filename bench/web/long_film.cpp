// Writes a long film for the page's seek benchmark (bench/web/bench_seek_web.sh):
// the decode benchmark's footage (typical motion) at the given size, 15 frames
// a second, played as a seamless loop for the given number of minutes. The
// footage is coded once with a ring frame (the change from its last picture
// back to its first); the long film repeats its records, the ring frame's in
// place of the first after each lap, so every frame decodes as much as the
// footage's frames do.
//
//   bench_web_long_film OUT.zth [MINUTES [WIDTH HEIGHT]]     (10, 640 x 480)

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "bench/decode/synthetic_movie.h"
#include "tests/support/zth_writer.h"

namespace {

constexpr int kLoopFrames = 60;
constexpr int32_t kFifteenPerSecond = -6667;  // 10-us units per frame

std::vector<uint8_t> EncodeLoop(uint32_t w, uint32_t h) {
  const bench::Footage footage = bench::MakeFootage(w, h, kLoopFrames);
  zthtest::Movie m;
  m.width = w;
  m.height = h;
  m.frameRate = kFifteenPerSecond;
  m.images = footage.frames;
  std::vector<std::array<uint8_t, 3>> palette(256);
  for (int i = 0; i < 256; ++i)
    palette[i] = {static_cast<uint8_t>(footage.palette[3 * i] >> 2), static_cast<uint8_t>(footage.palette[3 * i + 1] >> 2),
                  static_cast<uint8_t>(footage.palette[3 * i + 2] >> 2)};
  m.palettes = {palette};
  m.ringFrame = true;
  return zthtest::EncodeMovie(m);
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The loop's records repeated: record 0, then laps of (ring, 1 .. 59).
std::vector<uint8_t> Repeat(const std::vector<uint8_t>& loop, uint32_t frames) {
  constexpr uint32_t records = kLoopFrames + 1;
  const uint32_t treeBytes = Get32(loop, 52);
  const size_t tables = 104, trees = tables + 5 * records, data = trees + treeBytes;
  std::vector<size_t> start(records + 1, data);
  for (uint32_t k = 0; k < records; ++k) start[k + 1] = start[k] + (Get32(loop, tables + 4 * k) & ~3u);
  std::vector<uint32_t> order(frames);
  for (uint32_t f = 0; f < frames; ++f) order[f] = f == 0 ? 0 : f % kLoopFrames == 0 ? kLoopFrames : f % kLoopFrames;
  std::vector<uint8_t> out(loop.begin(), loop.begin() + 104);
  Put32(out, 12, frames);
  Put32(out, 20, Get32(loop, 20) & ~1u);  // no ring frame
  out.resize(104 + 5 * size_t{frames});
  for (uint32_t f = 0; f < frames; ++f) {
    Put32(out, 104 + 4 * f, Get32(loop, tables + 4 * order[f]));
    out[104 + 4 * size_t{frames} + f] = loop[tables + 4 * records + order[f]];
  }
  out.insert(out.end(), loop.begin() + trees, loop.begin() + data);
  for (uint32_t f = 0; f < frames; ++f) out.insert(out.end(), loop.begin() + start[order[f]], loop.begin() + start[order[f] + 1]);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: bench_web_long_film OUT.zth [MINUTES [WIDTH HEIGHT]]\n");
    return 2;
  }
  const double minutes = argc >= 3 ? std::atof(argv[2]) : 10.0;
  const uint32_t w = argc == 5 ? static_cast<uint32_t>(std::atoi(argv[3])) : 640;
  const uint32_t h = argc == 5 ? static_cast<uint32_t>(std::atoi(argv[4])) : 480;
  const auto frames = static_cast<uint32_t>(minutes * 60 * 15);
  if (frames < 1 || w < 4 || h < 4 || w % 4 || h % 4) {
    std::fprintf(stderr, "bench_web_long_film: give at least one frame and a size in multiples of 4\n");
    return 2;
  }
  const std::vector<uint8_t> film = Repeat(EncodeLoop(w, h), frames);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(film.data()), static_cast<std::streamsize>(film.size()));
  if (!out) {
    std::fprintf(stderr, "bench_web_long_film: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %u frames of %ux%u, %zu bytes\n", argv[1], frames, w, h, film.size());
  return 0;
}
