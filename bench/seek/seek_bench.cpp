// Exact seeking in a ten-minute 640x480 film at 15 frames a second: the
// index pass (time and checkpoint memory) beside a plain in-order decode of
// the same film measured in the same run, and 100 random exact seeks (each
// followed by the frame's decode, as a player shows it) before and after the
// pass, in a film without restart points and in one with a restart point
// every two seconds.
//
//   build/release/bench/seek/bench_seek [FOLDER]   (FOLDER: also write the films there)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/seek/long_film.h"
#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "decoder/zanth_seek.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Opened {
  std::vector<uint8_t> picture;  // the handle's output, which outlives it
  ZanthHandle handle;
  Zanth* z = nullptr;
  explicit Opened(const std::vector<uint8_t>& film)
      : handle(ZanthOpen(ZanthSource::Image(film.data(), film.size()), kZanthOpenNeverSkip)), z(handle.get()) {
    picture.resize(size_t{z->header.width} * z->header.height);
    ZanthSetOutput(z, 0, 0, z->header.width, z->header.height, picture.data(), 0);
  }
};

double InOrderMs(const std::vector<uint8_t>& film) {
  Opened o(film);
  const auto start = Clock::now();
  for (uint32_t f = 0; f < o.z->header.frameCount; ++f) {
    ZanthDecodeFrame(o.z);
    ZanthAdvance(o.z);
  }
  return MsSince(start);
}

struct SeekFigures {
  double medianMs = 0, worstMs = 0;
};

SeekFigures RandomSeeks(Opened& o, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<double> ms;
  for (int i = 0; i < 100; ++i) {
    const uint32_t frame = random() % o.z->header.frameCount;
    const auto start = Clock::now();
    ZanthSeekExact(o.z, frame);
    ZanthDecodeFrame(o.z);
    ms.push_back(MsSince(start));
  }
  std::sort(ms.begin(), ms.end());
  return {(ms[49] + ms[50]) / 2, ms.back()};
}

void Measure(const char* name, const std::vector<uint8_t>& film) {
  const double inOrder = InOrderMs(film);
  Opened o(film);
  const SeekFigures before = RandomSeeks(o, 1);
  Opened fresh(film);
  const auto start = Clock::now();
  ZanthVerify(fresh.z);
  const double pass = MsSince(start);
  const SeekFigures after = RandomSeeks(fresh, 2);
  std::printf("%-16s %10.0f %10.0f %8.2f %9.1f %9.1f %9.1f %9.1f %8.1f\n", name, inOrder, pass, pass / inOrder,
              ZanthCheckpointBytes(fresh.z) / 1048576.0, before.medianMs, before.worstMs, after.medianMs,
              after.worstMs);
}

}  // namespace

int main(int argc, char** argv) {
  bench::LongFilmSpec plain;
  bench::LongFilmSpec seekable;
  seekable.restartPoints = true;
  seekable.cycleFrames = 30;
  const std::vector<uint8_t> plainFilm = bench::MakeLongFilm(plain);
  const std::vector<uint8_t> seekableFilm = bench::MakeLongFilm(seekable);
  if (argc > 1) {
    std::ofstream(std::string(argv[1]) + "/long_640x480.zth", std::ios::binary)
        .write(reinterpret_cast<const char*>(plainFilm.data()), std::streamsize(plainFilm.size()));
    std::ofstream(std::string(argv[1]) + "/long_640x480_seekable.zth", std::ios::binary)
        .write(reinterpret_cast<const char*>(seekableFilm.data()), std::streamsize(seekableFilm.size()));
  }
  std::printf("%-16s %10s %10s %8s %9s %9s %9s %9s %8s\n", "film", "in-order", "pass", "pass/in", "ckpt MiB",
              "seek med", "seek max", "idx med", "idx max");
  Measure("plain", plainFilm);
  Measure("seekable", seekableFilm);
  std::printf("(9000 frames 640x480; times in ms; seeks: 100 random exact seeks plus the frame's decode, "
              "before the index pass and after it)\n");
  return 0;
}
