// Quality and speed of the palette maker (libimagequant, as the graphics
// reader uses it) beside a plain median cut, on a true-colour photograph.
// Quality is the PSNR of the 8-bit picture against the source, in dB (the
// "psnr_db" counter); times are per picture.
//
//   bench_quantise [--photo=path.jpg] [benchmark options]
// The default photograph comes from the lomiri-wallpapers-16.04 package.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/quantise/median_cut.h"
#include "qelutil/graphics/gfile.h"
#include "qelutil/graphics/palette_builder.h"

namespace {

// Replaced by --photo in main before any benchmark calls Photo.
std::string gPhoto = "/usr/share/backgrounds/Dragonfly_by_Bolly.jpg";

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Loaded once, on the first call, and shared by every benchmark; if opening or reading fails, rgb
// stays empty and each benchmark skips.
const Picture& Photo() {
  static const Picture picture = [] {
    Picture p;
    qel::graphics::GFile* g = qel::graphics::GFileOpen(gPhoto.c_str(), qel::graphics::kGFileTrueColour, nullptr, "", nullptr);
    if (g && qel::graphics::GFileGet(g)) {
      p.width = g->width;
      p.height = g->height;
      // Copies width*3 bytes per row and drops any padding up to rowWidth, so rgb is tightly
      // packed as width*height triples.
      for (int y = 0; y < g->height; ++y)
        p.rgb.insert(p.rgb.end(), g->pixels + static_cast<size_t>(y) * g->rowWidth,
                     g->pixels + static_cast<size_t>(y) * g->rowWidth + g->width * 3);
    }
    qel::graphics::GFileClose(g);
    return p;
  }();
  return picture;
}

// Squared error over all three channels of every pixel, indexing the palette by each pixel's entry
// number.
double Psnr(const Picture& p, const std::vector<uint8_t>& indices, const uint8_t* palette) {
  double squared = 0;
  for (size_t i = 0; i < indices.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      double d = static_cast<double>(p.rgb[i * 3 + c]) - palette[indices[i] * 3 + c];
      squared += d * d;
    }
  // Example: an mse of 1 gives 10*log10(65025), about 48.1 dB; an exact match reports 99 rather
  // than infinity.
  double mse = squared / (indices.size() * 3.0);
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

void Libimagequant(benchmark::State& state, bool dither) {
  const Picture& p = Photo();
  if (p.rgb.empty()) {
    state.SkipWithError(("cannot read " + gPhoto).c_str());
    return;
  }
  // The benchmark argument is the palette size: 16, 64, 236 or 256.
  const int colours = static_cast<int>(state.range(0));
  std::vector<uint8_t> indices(p.rgb.size() / 3);
  double psnr = 0;
  for (auto _ : state) {
    // The maker is built inside the loop, so each timed iteration covers adding pixels, making the
    // palette and remapping.
    qel::graphics::PaletteMaker maker(colours, dither);
    maker.Add(p.rgb.data(), p.width, p.height);
    if (!maker.Make() || !maker.Remap(p.rgb.data(), p.width, p.height, indices.data())) {
      state.SkipWithError("quantising failed");
      return;
    }
    // Scoring is kept out of the timing; the counter holds the score from the last iteration.
    state.PauseTiming();
    psnr = Psnr(p, indices, maker.entries().data());
    state.ResumeTiming();
  }
  state.counters["psnr_db"] = psnr;
  state.counters["pixels"] = static_cast<double>(indices.size());
}

void BM_Libimagequant(benchmark::State& state) { Libimagequant(state, false); }
void BM_LibimagequantDithered(benchmark::State& state) { Libimagequant(state, true); }

void BM_MedianCut(benchmark::State& state) {
  const Picture& p = Photo();
  if (p.rgb.empty()) {
    state.SkipWithError(("cannot read " + gPhoto).c_str());
    return;
  }
  const int colours = static_cast<int>(state.range(0));
  std::vector<uint8_t> indices(p.rgb.size() / 3);
  double psnr = 0;
  for (auto _ : state) {
    // Palette building and nearest mapping are both timed, matching what the libimagequant run
    // includes.
    std::vector<uint8_t> palette = quantbench::MedianCutPalette(p.rgb.data(), indices.size(), colours);
    quantbench::MapNearest(p.rgb.data(), indices.size(), palette, indices.data());
    state.PauseTiming();
    psnr = Psnr(p, indices, palette.data());
    state.ResumeTiming();
  }
  state.counters["psnr_db"] = psnr;
  state.counters["pixels"] = static_cast<double>(indices.size());
}

// Two fixed iterations per palette size, reported in milliseconds.
BENCHMARK(BM_MedianCut)->Arg(16)->Arg(64)->Arg(236)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Libimagequant)->Arg(16)->Arg(64)->Arg(236)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LibimagequantDithered)->Arg(16)->Arg(64)->Arg(236)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--photo=", 8) == 0) gPhoto = argv[i] + 8;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
