// The native half of the web benchmark (bench/web/bench_web.sh): writes the
// decode benchmark's footage (320x240 and 640x480, 60 frames of typical
// motion and a ring frame) as .zth files into a folder, and measures how many
// frames a second the native decoder gives, each frame turned into RGBA as the
// web page does, with the scalar and the SIMD kernels.
//
//   bench_web_native OUTDIR     prints: <file> <kernels> <frames per second>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/decode/synthetic_movie.h"
#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "tests/support/zth_writer.h"

namespace {

std::vector<uint8_t> Encode(uint32_t w, uint32_t h) {
  const bench::Footage footage = bench::MakeFootage(w, h, 60);
  zthtest::Movie m;
  m.width = w;
  m.height = h;
  m.images = footage.frames;
  m.palettes = {bench::SixBitPalette(footage)};
  m.ringFrame = true;
  return zthtest::EncodeMovie(m);
}

// Frames a second over at least a second of looping playback order.
double MeasureOnce(const std::vector<uint8_t>& zth) {
  ZanthHandle opened(ZanthOpen(ZanthSource::Image(zth.data(), zth.size()), 0));
  Zanth* z = opened.get();
  if (!z) return 0;
  const uint32_t w = z->header.width, h = z->header.height;
  std::vector<uint8_t> indices(size_t{w} * h), rgba(size_t{w} * h * 4, 255);
  ZanthSetOutput(z, 0, 0, w, h, indices.data(), 0);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  uint64_t frames = 0;
  double seconds = 0;
  while (seconds < 1.0 || frames < 120) {
    ZanthDecodeFrame(z);
    for (size_t i = 0; i < indices.size(); ++i) {
      const uint8_t* c = z->palette[indices[i]];
      rgba[4 * i] = c[0];
      rgba[4 * i + 1] = c[1];
      rgba[4 * i + 2] = c[2];
    }
    ZanthAdvance(z);
    ++frames;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  opened.reset();
  return static_cast<double>(frames) / seconds;
}

// The best of three rounds: the machine may be busy with other work.
double Measure(const std::vector<uint8_t>& zth) {
  double best = 0;
  for (int round = 0; round < 3; ++round) best = std::max(best, MeasureOnce(zth));
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_web_native OUTDIR\n");
    return 2;
  }
  for (const auto& [w, h] : {std::pair{320u, 240u}, std::pair{640u, 480u}}) {
    const std::vector<uint8_t> zth = Encode(w, h);
    const std::string name = "footage_" + std::to_string(w) + "x" + std::to_string(h) + ".zth";
    std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(zth.data()), static_cast<std::streamsize>(zth.size()));
    ZanthMMXMode(0);
    std::printf("%s scalar %.0f\n", name.c_str(), Measure(zth));
    if (ZanthMMXMode(1)) std::printf("%s simd %.0f\n", name.c_str(), Measure(zth));
  }
  return 0;
}
