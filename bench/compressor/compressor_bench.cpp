// ZanthC on realistic content beside gifsicle: a camera pan and zoom over a
// photograph and flat-colour cartoon motion, at 320x240 and 640x480. Every
// encoder gets the same 8-bit frames (one palette); the quality is the PSNR
// of the decoded frames against the true-colour source ("psnr_db"), the size
// the output file ("bytes"), the speed frames per second of encoding ("fps",
// both passes and the reading of the input included). gifsicle runs in the
// same process run, so the ratios compare like with like.
//
//   bench_compressor [--photo=path.jpg] [--frames=N] [benchmark options]
// The default photograph comes from the lomiri-wallpapers-16.04 package. A
// table for the README is printed at the end.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/compressor/clips.h"
#include "compressor/colour_fit.h"
#include "compressor/zanthc.h"
#include "qelutil/console.h"
#include "qelutil/graphics/gfile.h"
#include "qelutil/progress.h"
#include "qelutil/status.h"
#include "tests/support/decoded_frames.h"
#include "tests/support/rgb_frames.h"
#include "tests/support/temp_dir.h"

namespace {

std::string gPhoto = "/usr/share/backgrounds/Dragonfly_by_Bolly.jpg";
int gFrames = 60;
constexpr int kFramesPerSecond = 15;

struct ClipFiles {
  zbench::Clip clip;
  std::string flc, gif;
};

zthtest::TempDir& Scratch() {
  static zthtest::TempDir dir("zanthc_bench");
  return dir;
}

const ClipFiles& GetClip(const std::string& kind, int width) {
  static std::map<std::string, std::unique_ptr<ClipFiles>> clips;
  const std::string key = kind + std::to_string(width);
  auto& slot = clips[key];
  if (!slot) {
    slot = std::make_unique<ClipFiles>();
    const int height = width * 3 / 4;
    slot->clip = kind == "pan" ? zbench::MakePanClip(gPhoto, width, height, gFrames)
                               : zbench::MakeCartoonClip(width, height, gFrames);
    slot->flc = Scratch().File(key + ".flc");
    slot->gif = Scratch().File(key + ".gif");
    if (!slot->clip.indices.empty()) {
      zbench::WriteClip(slot->clip, slot->flc, kFramesPerSecond);
      zbench::WriteClip(slot->clip, slot->gif, kFramesPerSecond);
    }
  }
  return *slot;
}

double Psnr(const zbench::Clip& clip, const std::vector<std::vector<uint8_t>>& rgbFrames) {
  double squared = 0;
  size_t count = 0;
  for (size_t f = 0; f < clip.rgb.size() && f < rgbFrames.size(); ++f)
    for (size_t i = 0; i < clip.rgb[f].size(); ++i) {
      const double d = double(clip.rgb[f][i]) - rgbFrames[f][i];
      squared += d * d;
      ++count;
    }
  if (rgbFrames.size() < clip.rgb.size() || count == 0) return 0;
  return squared == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * count / squared);
}

std::vector<std::vector<uint8_t>> DecodeZanther(const std::string& path, int width, int height) {
  zthtest::DecodedFrames d;
  std::vector<std::vector<uint8_t>> frames;
  if (!zthtest::DecodeAllFrames(path, d)) return frames;
  for (size_t f = 0; f < d.pixels.size(); ++f) {
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) rgb.push_back(d.palettes[f][3 * d.pixels[f][size_t(y) * d.width + x] + c]);
    frames.push_back(std::move(rgb));
  }
  return frames;
}


struct Row {
  std::string clip, encoder;
  double bytes = 0, psnr = 0, fps = 0;
};
std::vector<Row>& Rows() {
  static std::vector<Row> rows;
  return rows;
}

void Report(benchmark::State& state, const std::string& clip, const std::string& encoder, double bytes, double psnr,
            double seconds) {
  state.counters["bytes"] = bytes;
  state.counters["psnr_db"] = psnr;
  state.counters["fps"] = seconds > 0 ? gFrames / seconds : 0;
  Rows().push_back({clip, encoder, bytes, psnr, seconds > 0 ? gFrames / seconds : 0});
}

void ZanthC(benchmark::State& state, std::string kind, int width, int rate) {
  const ClipFiles& files = GetClip(kind, width);
  if (files.clip.indices.empty()) {
    state.SkipWithError("the photograph cannot be read (install lomiri-wallpapers-16.04 or give --photo=)");
    return;
  }
  const std::string out = Scratch().File(kind + std::to_string(width) + "_" + std::to_string(rate) + ".zth");
  double seconds = 0;
  for (auto _ : state) {
    qel::ClearStop();
    const uint64_t start = qel::QelTimerRead();
    const int code = zanthc::ZanthCMain("\"" + files.flc + "\" \"" + out + "\" /O /N" + std::to_string(rate) +
                                        " /K" + std::to_string(rate));
    seconds = (qel::QelTimerRead() - start) / 1000.0;
    state.SetIterationTime(seconds);
    if (code != 0) state.SkipWithError("ZanthC failed");
  }
  const double psnr = Psnr(files.clip, DecodeZanther(out, width, width * 3 / 4));
  Report(state, kind + std::to_string(width), "ZanthC /N" + std::to_string(rate),
         double(std::filesystem::file_size(out)), psnr, seconds);
}

void Gifsicle(benchmark::State& state, std::string kind, int width, std::string options) {
  const ClipFiles& files = GetClip(kind, width);
  if (files.clip.indices.empty()) {
    state.SkipWithError("the photograph cannot be read");
    return;
  }
  const std::string out = Scratch().File(kind + std::to_string(width) + "_gifsicle.gif");
  double seconds = 0;
  for (auto _ : state) {
    const uint64_t start = qel::QelTimerRead();
    const std::string command = "gifsicle " + options + " \"" + files.gif + "\" -o \"" + out + "\"";
    const int code = std::system(command.c_str());
    seconds = (qel::QelTimerRead() - start) / 1000.0;
    state.SetIterationTime(seconds);
    if (code != 0) state.SkipWithError("gifsicle failed (is it installed?)");
  }
  Report(state, kind + std::to_string(width), "gifsicle " + options, double(std::filesystem::file_size(out)),
         Psnr(files.clip, zthtest::ReadRgbFrames(out)), seconds);
}

// Data rates in bytes per second at 15 frames per second, as a user would
// pick them for each clip.
struct Setting {
  const char* kind;
  int width;
  int rate;
};
const Setting kSettings[] = {{"pan", 320, 300000},    {"pan", 320, 120000},     {"pan", 640, 1000000},
                             {"pan", 640, 500000},    {"cartoon", 320, 30000}, {"cartoon", 640, 60000}};

// The colour fit of whole blocks with each best-colour kernel, on the blocks
// of a pan frame (many distinct values per block).
void FitBlocks(benchmark::State& state, zanthc::BestColourFn kernel) {
  const ClipFiles& files = GetClip("pan", 320);
  if (files.clip.indices.empty()) {
    state.SkipWithError("the photograph cannot be read");
    return;
  }
  const zbench::Clip& clip = files.clip;
  zanthc::DistanceTable table;
  table.Build(clip.palette.data());
  std::vector<uint8_t> blocks;
  for (int by = 0; by + 4 <= clip.height; by += 4)
    for (int bx = 0; bx + 4 <= clip.width; bx += 4)
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) blocks.push_back(clip.indices[0][size_t(by + r) * clip.width + bx + c]);
  for (auto _ : state)
    for (size_t b = 0; b < blocks.size(); b += 16) {
      zanthc::BlockFit fit;
      zanthc::FitBlock(&blocks[b], table, {0, 256}, kernel, fit);
      benchmark::DoNotOptimize(fit);
    }
  state.counters["blocks_per_s"] = benchmark::Counter(double(blocks.size() / 16), benchmark::Counter::kIsIterationInvariantRate);
}

void PrintTable() {
  std::printf("\n| clip | encoder | bytes | PSNR dB | encode fps |\n|---|---|---:|---:|---:|\n");
  for (const Row& r : Rows())
    std::printf("| %s | %s | %.0f | %.2f | %.1f |\n", r.clip.c_str(), r.encoder.c_str(), r.bytes, r.psnr, r.fps);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--photo=", 0) == 0) gPhoto = a.substr(8);
    if (a.rfind("--frames=", 0) == 0) gFrames = std::max(2, std::atoi(a.c_str() + 9));
  }
  qel::StatusInit(0, true);  // no status line between the benchmark's lines
  for (const std::string kind : {"pan", "cartoon"})
    for (int width : {320, 640}) {
      const std::string clip = kind + std::to_string(width);
      for (const Setting& s : kSettings)
        if (kind == s.kind && width == s.width)
          benchmark::RegisterBenchmark(("ZanthC/" + clip + "/" + std::to_string(s.rate)).c_str(), ZanthC, kind, width,
                                       s.rate)
              ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("gifsicle_O3/" + clip).c_str(), Gifsicle, kind, width, std::string("-O3"))
          ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("gifsicle_O3_lossy80/" + clip).c_str(), Gifsicle, kind, width,
                                   std::string("-O3 --lossy=80"))
          ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
  benchmark::RegisterBenchmark("FitBlocks/scalar", FitBlocks, zanthc::BestColourScalar)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FitBlocks/chosen_kernel", FitBlocks, zanthc::ChooseBestColour(false))
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  return 0;
}
