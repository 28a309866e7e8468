// Speed of films in and out: a 640x480 Zanther film of 60 frames exported to
// .mkv (FFV1), .mp4 (H.264) and .webm (VP9) through the graphics writer,
// beside the bare reading of the same Zanther file in the same run (the part
// of an export that is not encoding); and the import of an MP4 of the same
// footage through the film reader, in true colour and with the palette made
// for the run (what ZanthC does).
//
//   build/release/bench/film/bench_film

#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "bench/decode/synthetic_movie.h"
#include "qelutil/graphics/gfile.h"
#include "qelutil/graphics/ogfile.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zth_writer.h"

namespace {

constexpr int kFrames = 60;
constexpr uint32_t kWidth = 640, kHeight = 480;

struct Inputs {
  zthtest::TempDir dir{"bench_film"};
  std::string zth, mp4;
};

bool Export(const std::string& from, const std::string& to) {
  qel::graphics::GFile* g = qel::graphics::GFileOpen(from.c_str(), qel::graphics::kGFileCopyPalette, nullptr, "", {});
  if (!g) return false;
  qel::graphics::OGFile* w = qel::graphics::OGFileCreate(nullptr, to.c_str(), g->frameCount, g->rateNumerator, g->rateDenominator, g->width,
                           g->height, g->rowWidth, {}, qel::graphics::kOGFileOverwrite, qel::graphics::kGFileCopyPalette);
  bool ok = w != nullptr;
  while (ok && qel::graphics::GFileGet(g)) ok = qel::graphics::OGFilePut(w, g->pixels, g->palette);
  ok = qel::graphics::OGFileClose(w, ok) && ok;
  qel::graphics::GFileClose(g);
  return ok;
}

const Inputs& Get() {
  static Inputs* inputs = [] {
    auto* in = new Inputs;
    const bench::Footage f = bench::MakeFootage(kWidth, kHeight, kFrames);
    zthtest::Movie m;
    m.width = kWidth;
    m.height = kHeight;
    m.frameRate = -6667;  // 15 frames a second
    m.images = f.frames;
    std::vector<std::array<uint8_t, 3>> palette(256);
    for (int i = 0; i < 256; ++i)
      palette[size_t(i)] = {uint8_t(f.palette[3 * i] >> 2), uint8_t(f.palette[3 * i + 1] >> 2), uint8_t(f.palette[3 * i + 2] >> 2)};
    m.palettes = {palette};
    in->zth = in->dir.File("film.zth");
    zthtest::WriteWholeFile(in->zth, zthtest::EncodeMovie(m));
    in->mp4 = in->dir.File("film.mp4");
    if (!Export(in->zth, in->mp4)) in->mp4.clear();
    return in;
  }();
  return *inputs;
}

void SetFps(benchmark::State& state, uint64_t frames) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// The bare reading of the Zanther file through the graphics reader.
void BM_ReadZanther(benchmark::State& state) {
  const Inputs& in = Get();
  uint64_t frames = 0;
  for (auto _ : state) {
    qel::graphics::GFile* g = qel::graphics::GFileOpen(in.zth.c_str(), qel::graphics::kGFileCopyPalette, nullptr, "", {});
    if (!g) {
      state.SkipWithError("the film does not open");
      return;
    }
    while (qel::graphics::GFileGet(g)) ++frames;
    qel::graphics::GFileClose(g);
  }
  SetFps(state, frames);
}
BENCHMARK(BM_ReadZanther)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Arg: 0 .mkv, 1 .mp4, 2 .webm.
void BM_Export(benchmark::State& state) {
  static const char* const kExtensions[] = {"mkv", "mp4", "webm"};
  const Inputs& in = Get();
  const std::string out = in.dir.File(std::string("out.") + kExtensions[state.range(0)]);
  state.SetLabel(kExtensions[state.range(0)]);
  uint64_t frames = 0;
  for (auto _ : state) {
    if (!Export(in.zth, out)) {
      state.SkipWithError("the export failed");
      return;
    }
    frames += kFrames;
  }
  SetFps(state, frames);
  state.counters["bytes"] = static_cast<double>(zthtest::ReadBytes(out).size());
}
BENCHMARK(BM_Export)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Arg: palette mode (0 true colour: decoding only; 1 a palette made for the run, as ZanthC reads).
void BM_ImportMp4(benchmark::State& state) {
  const Inputs& in = Get();
  if (in.mp4.empty()) {
    state.SkipWithError("no MP4 to import");
    return;
  }
  state.SetLabel(state.range(0) ? "palette for the run" : "true colour");
  uint64_t frames = 0;
  for (auto _ : state) {
    qel::graphics::GFile* g = qel::graphics::GFileOpen(in.mp4.c_str(), static_cast<uint32_t>(state.range(0)), nullptr, "", {});
    if (!g) {
      state.SkipWithError("the MP4 does not open");
      return;
    }
    while (qel::graphics::GFileGet(g)) ++frames;
    qel::graphics::GFileClose(g);
  }
  SetFps(state, frames);
}
BENCHMARK(BM_ImportMp4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
