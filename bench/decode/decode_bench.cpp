// Decoding speed of Zanther frames of typical motion at 320x240 and 640x480:
// scalar and SIMD decoders, 8-bit and 16-bit output, beside a plain memcpy of
// the same frames (the physical limit) and the same footage as an animated
// GIF decoded by giflib.
//
//   build/release/bench/decode/bench_decode

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

#include "bench/decode/gif_movie.h"
#include "bench/decode/synthetic_movie.h"
#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "tests/support/zth_writer.h"

namespace {

constexpr int kFrames = 60;

struct Prepared {
  bench::Footage footage;
  std::vector<uint8_t> zth;
  std::vector<uint8_t> gif;
};

const Prepared& Get(int size) {
  static std::map<int, Prepared> cache;
  auto it = cache.find(size);
  if (it != cache.end()) return it->second;
  Prepared p;
  const uint32_t w = size == 0 ? 320 : 640, h = size == 0 ? 240 : 480;
  p.footage = bench::MakeFootage(w, h, kFrames);
  zthtest::Movie m;
  m.width = w;
  m.height = h;
  m.images = p.footage.frames;
  m.palettes = {bench::SixBitPalette(p.footage)};
  m.ringFrame = true;
  p.zth = zthtest::EncodeMovie(m);
  p.gif = bench::EncodeGif(p.footage);
  return cache.emplace(size, std::move(p)).first->second;
}

void SetRates(benchmark::State& state, uint64_t frames, uint64_t pixelsPerFrame) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["MPix/s"] =
      benchmark::Counter(static_cast<double>(frames * pixelsPerFrame) / 1e6, benchmark::Counter::kIsRate);
}

// Args: size (0: 320x240, 1: 640x480), SIMD (0/1), bytes per pixel (1/2).
void BM_ZanthDecode(benchmark::State& state) {
  const Prepared& p = Get(static_cast<int>(state.range(0)));
  ZanthMMXMode(static_cast<uint32_t>(state.range(1)));
  if (state.range(1) && !ZanthMMXMode(2)) {
    state.SkipWithError("no SIMD decoder on this machine");
    return;
  }
  ZanthHandle opened(ZanthOpen(ZanthSource::Image(p.zth.data(), p.zth.size()), 0));
  Zanth* z = opened.get();
  if (!z) {
    state.SkipWithError("open failed");
    return;
  }
  const int bpp = static_cast<int>(state.range(2));
  const uint32_t w = z->header.width, h = z->header.height;
  std::vector<uint8_t> buffer(size_t{w} * h * bpp);
  ZanthSetOutput(z, 0, 0, w * bpp, h, buffer.data(), bpp == 2 ? kZanthOutput565 : 0);
  uint64_t frames = 0;
  for (auto _ : state) {
    ZanthDecodeFrame(z);
    ZanthAdvance(z);
    benchmark::DoNotOptimize(buffer.data());
    ++frames;
  }
  SetRates(state, frames, uint64_t{w} * h);
  state.counters["bytes/frame"] = static_cast<double>(p.zth.size()) / (kFrames + 1);
  opened.reset();
  ZanthMMXMode(1);
}
BENCHMARK(BM_ZanthDecode)
    ->ArgNames({"size", "simd", "bpp"})
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 2}});

// The same frames copied whole: what no decoder into that buffer can beat.
void BM_Memcpy(benchmark::State& state) {
  const Prepared& p = Get(static_cast<int>(state.range(0)));
  const size_t bytes = size_t{p.footage.width} * p.footage.height;
  std::vector<uint8_t> buffer(bytes);
  uint64_t frames = 0;
  for (auto _ : state) {
    std::memcpy(buffer.data(), p.footage.frames[frames % kFrames].data(), bytes);
    benchmark::DoNotOptimize(buffer.data());
    ++frames;
  }
  SetRates(state, frames, bytes);
}
BENCHMARK(BM_Memcpy)->ArgName("size")->Arg(0)->Arg(1);

// giflib decoding every frame of the GIF (DGifSlurp); one iteration is the
// whole animation.
void BM_GifSlurp(benchmark::State& state) {
  const Prepared& p = Get(static_cast<int>(state.range(0)));
  uint64_t frames = 0;
  for (auto _ : state) {
    const int n = bench::DecodeGif(p.gif);
    if (n != kFrames) {
      state.SkipWithError("GIF decode failed");
      return;
    }
    frames += static_cast<uint64_t>(n);
  }
  SetRates(state, frames, uint64_t{p.footage.width} * p.footage.height);
  state.counters["bytes/frame"] = static_cast<double>(p.gif.size()) / kFrames;
}
BENCHMARK(BM_GifSlurp)->ArgName("size")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
