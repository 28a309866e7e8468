// The whole player path on typical motion: decoding a frame, then converting
// only its changed rectangles from palette indices to the window's 32-bit
// texture format; beside the bare cost of converting a whole frame and
// beside giflib decoding the same frames.
//
//   build/release/bench/player/bench_player

#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <vector>

#include "bench/decode/gif_movie.h"
#include "bench/decode/synthetic_movie.h"
#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "platform/pixel_convert.h"
#include "platform/window.h"
#include "tests/support/zth_writer.h"

namespace {

constexpr int kFrames = 60;

struct Prepared {
  bench::Footage footage;
  std::vector<uint8_t> zth;
  std::vector<uint8_t> gif;
  uint32_t palette32[256];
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
  std::vector<std::array<uint8_t, 3>> palette(256);
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = &p.footage.palette[3 * i];
    palette[i] = {uint8_t(c[0] >> 2), uint8_t(c[1] >> 2), uint8_t(c[2] >> 2)};
    p.palette32[i] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
  }
  m.palettes = {palette};
  m.ringFrame = true;
  p.zth = zthtest::EncodeMovie(m);
  p.gif = bench::EncodeGif(p.footage);
  return cache.emplace(size, std::move(p)).first->second;
}

void SetRates(benchmark::State& state, uint64_t frames, uint64_t pixelsPerFrame) {
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["MPix/s"] = benchmark::Counter(double(frames * pixelsPerFrame) / 1e6, benchmark::Counter::kIsRate);
}

// Decode into the 8-bit surface, then convert the changed rectangles into
// the window's 32-bit copy (the headless window does the same conversion the
// SDL window does into its texture). Arg: exact rectangles (0) or one
// bounding box (1).
void BM_PlayerPath(benchmark::State& state) {
  const Prepared& p = Get(int(state.range(0)));
  ZanthHandle opened(ZanthOpen(ZanthSource::Image(p.zth.data(), p.zth.size()), 0));
  Zanth* z = opened.get();
  if (!z) {
    state.SkipWithError("open failed");
    return;
  }
  const uint32_t w = z->header.width, h = z->header.height;
  std::vector<uint8_t> surface(size_t{w} * h);
  ZanthSetOutput(z, 0, 0, w, h, surface.data(), 0);
  platform::WindowOptions o;
  o.width = w;
  o.height = h;
  auto window = platform::OpenHeadlessWindow(o);
  const uint32_t mode = uint32_t(state.range(1));
  std::vector<platform::Rect> rects;
  uint64_t frames = 0, convertedPixels = 0;
  for (auto _ : state) {
    ZanthDecodeFrame(z);
    rects.clear();
    while (ZanthNextDirtyRect(z, mode)) {
      rects.push_back({int32_t(z->dirtyLeft), int32_t(z->dirtyTop), int32_t(z->dirtyWidth), int32_t(z->dirtyHeight)});
      convertedPixels += uint64_t{z->dirtyWidth} * z->dirtyHeight;
    }
    window->Update(surface.data(), ptrdiff_t(w), p.palette32, rects.data(), rects.size());
    ZanthAdvance(z);
    ++frames;
  }
  SetRates(state, frames, uint64_t{w} * h);
  state.counters["converted%"] = 100.0 * double(convertedPixels) / double(frames * w * h);
  opened.reset();
}
BENCHMARK(BM_PlayerPath)->ArgNames({"size", "bbox"})->ArgsProduct({{0, 1}, {0, 1}});

// The bare conversion of a whole frame from palette indices to 32-bit.
void BM_ConvertWholeFrame(benchmark::State& state) {
  const Prepared& p = Get(int(state.range(0)));
  const uint32_t w = p.footage.width, h = p.footage.height;
  std::vector<uint32_t> out(size_t{w} * h);
  uint64_t frames = 0;
  for (auto _ : state) {
    platform::ConvertIndexedRect(p.footage.frames[frames % kFrames].data(), ptrdiff_t(w), out.data(), w, w, h,
                                 p.palette32);
    benchmark::DoNotOptimize(out.data());
    ++frames;
  }
  SetRates(state, frames, uint64_t{w} * h);
}
BENCHMARK(BM_ConvertWholeFrame)->ArgName("size")->Arg(0)->Arg(1);

// giflib decoding every frame of the same footage (DGifSlurp); one iteration
// is the whole animation.
void BM_GifSlurp(benchmark::State& state) {
  const Prepared& p = Get(int(state.range(0)));
  uint64_t frames = 0;
  for (auto _ : state) {
    const int n = bench::DecodeGif(p.gif);
    if (n != kFrames) {
      state.SkipWithError("GIF decode failed");
      return;
    }
    frames += uint64_t(n);
  }
  SetRates(state, frames, uint64_t{p.footage.width} * p.footage.height);
}
BENCHMARK(BM_GifSlurp)->ArgName("size")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
