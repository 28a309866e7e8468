// ZanthC on realistic content beside gifsicle and animated WebP: a camera pan
// and zoom over a photograph and flat-colour cartoon motion, at 320x240 and
// 640x480. ZanthC and gifsicle get the same 8-bit frames (one palette);
// img2webp and ZanthC's --scene-palettes get the true-colour frames. The
// quality is the PSNR of the decoded frames against the true-colour source
// ("psnr_db"), the size the output file ("bytes"), the speed frames per
// second of encoding ("fps", both passes and the reading of the input
// included). Everything runs in the same process run, so the ratios compare
// like with like.
//
// At 320x240 every encoder runs at several settings: the curves of bytes
// against PSNR give the size ratios at equal PSNR (interpolated), and the
// decoding speed of our decoder beside libwebp's animation decoder is timed
// on the same clips.
//
//   bench_compressor [--photo=path.jpg] [--frames=N] [--plot=curves.png] [benchmark options]
// The default photograph comes from the lomiri-wallpapers-16.04 package. The
// tables for the docs are printed at the end.

#include <benchmark/benchmark.h>
#include <webp/demux.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/compressor/clips.h"
#include "bench/compressor/curves.h"
#include "compressor/colour_fit.h"
#include "compressor/zanthc.h"
#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "qelutil/console.h"
#include "qelutil/graphics/gfile.h"
#include "qelutil/progress.h"
#include "qelutil/status.h"
#include "tests/support/decoded_frames.h"
#include "tests/support/rgb_frames.h"
#include "tests/support/temp_dir.h"

namespace {

// The photograph the pan clip is cut from; --photo= replaces it. If it cannot be read, every
// benchmark that needs the pan clip skips with an error.
std::string gPhoto = "/usr/share/backgrounds/Dragonfly_by_Bolly.jpg";
std::string gPlot;
// The frame count of every clip, set by --frames= and never below 2. Report divides this same
// count by the encode time, so every encoder's fps uses it.
int gFrames = 60;
constexpr int kFramesPerSecond = 15;

// One clip and the files made from it in the scratch directory. `pngs` lists the PNG paths in
// frame order and stays empty when the clip could not be made.
struct ClipFiles {
  zbench::Clip clip;
  std::string flc, gif, series;        // series: the true-colour PNG frames as ZanthC names them
  std::vector<std::string> pngs;
};

// A single temporary directory shared by every benchmark, made on first call and kept for the rest
// of the process. Clips written once are reused, and the decode benchmarks find the encoders'
// outputs there.
zthtest::TempDir& Scratch() {
  static zthtest::TempDir dir("zanthc_bench");
  return dir;
}

// Builds each clip once per kind and width under a key such as "pan320", with a height of three
// quarters of the width (320 gives 240). The returned reference points at a heap object, so it
// stays valid as other clips are added. When the clip has no indices nothing is written: flc and
// gif are only names and pngs stays empty, which callers test first.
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
      slot->pngs = zbench::WriteTrueColourFrames(slot->clip, Scratch().File(key + "_"));
      slot->series = Scratch().File(key + "_???.png*1-" + std::to_string(slot->clip.rgb.size()));
    }
  }
  return *slot;
}

// Squared error is summed over every byte of every frame pair, then PSNR =
// 10·log10(255²·count/squared). For example, a mean squared error of 6.5 gives 10·log10(65025/6.5)
// ≈ 40.0 dB. Returns 0 when fewer frames were decoded than the source has or nothing was compared.
// Returns 99 when every byte matches, which SmallestExact counts as exact.
double Psnr(const zbench::Clip& clip, const std::vector<std::vector<uint8_t>>& rgbFrames) {
  double squared = 0;
  size_t count = 0;
  for (size_t f = 0; f < clip.rgb.size() && f < rgbFrames.size(); ++f)
    for (size_t i = 0; i < clip.rgb[f].size() && i < rgbFrames[f].size(); ++i) {
      const double d = double(clip.rgb[f][i]) - rgbFrames[f][i];
      squared += d * d;
      ++count;
    }
  if (rgbFrames.size() < clip.rgb.size() || count == 0) return 0;
  return squared == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * count / squared);
}

// Expands each frame through that frame's own palette, so files whose palette changes between
// frames are measured correctly. Rows are read with the decoded width as stride, but only the
// requested width and height are copied. A failed decode returns no frames, which Psnr scores as
// 0.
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

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every frame of an animated WebP as RGB, through libwebp's animation decoder.
std::vector<std::vector<uint8_t>> DecodeWebP(const std::string& path) {
  std::vector<std::vector<uint8_t>> frames;
  const std::vector<uint8_t> bytes = FileBytes(path);
  WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  // RGBA is requested here, and the alpha byte is dropped when copying to RGB below.
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return frames;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* rgba = nullptr;
    int timestamp = 0;
    // A frame that fails to decode ends the loop, and the shorter result makes Psnr return 0.
    if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) break;
    std::vector<uint8_t> rgb(size_t{info.canvas_width} * info.canvas_height * 3);
    for (size_t i = 0; i < size_t{info.canvas_width} * info.canvas_height; ++i)
      for (int c = 0; c < 3; ++c) rgb[3 * i + c] = rgba[4 * i + c];
    frames.push_back(std::move(rgb));
  }
  WebPAnimDecoderDelete(decoder);
  return frames;
}

// One finished encode: clip key, encoder family, setting, output path, file size, PSNR and encode
// frames per second. The tables, curves and decode benchmarks all read these rows.
struct Row {
  std::string clip, family, setting, file;
  double bytes = 0, psnr = 0, fps = 0;
};
// Static, so the rows from every benchmark survive until PrintTables runs after the whole set.
std::vector<Row>& Rows() {
  static std::vector<Row> rows;
  return rows;
}

// The file size is read from disk after the run. fps uses the seconds of the last iteration, and
// zero seconds give fps 0 rather than a division by zero.
void Report(benchmark::State& state, const std::string& clip, const std::string& family, const std::string& setting,
            const std::string& file, double psnr, double seconds) {
  const double bytes = double(std::filesystem::file_size(file));
  state.counters["bytes"] = bytes;
  state.counters["psnr_db"] = psnr;
  state.counters["fps"] = seconds > 0 ? gFrames / seconds : 0;
  Rows().push_back({clip, family, setting, file, bytes, psnr, seconds > 0 ? gFrames / seconds : 0});
}

// Every character that is not a letter or digit becomes '_'. For example, "/N15000 /K15000"
// becomes "_N15000__K15000", so settings can appear in file and benchmark names.
std::string FileTag(std::string text) {
  for (char& c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return text;
}

// `options` go after the switches; "--scene-palettes" runs take the
// true-colour frames.
void ZanthC(benchmark::State& state, std::string kind, int width, std::string switches, std::string options) {
  const ClipFiles& files = GetClip(kind, width);
  if (files.clip.indices.empty()) {
    state.SkipWithError("the photograph cannot be read (install lomiri-wallpapers-16.04 or give --photo=)");
    return;
  }
  const std::string clip = kind + std::to_string(width);
  // Each clip and setting pair gets its own output file, so PickRow can later find every encode's
  // result.
  const std::string out = Scratch().File(clip + FileTag(switches + options) + ".zth");
  const bool trueColour = options.find("--scene-palettes") != std::string::npos;
  const std::string input = trueColour ? files.series : files.flc;
  // Only the PNG series gets a rate switch. WriteClip already gave the .flc its rate of
  // kFramesPerSecond.
  const std::string rate = trueColour ? " /F" + std::to_string(kFramesPerSecond) : "";
  double seconds = 0;
  for (auto _ : state) {
    qel::ClearStop();
    const uint64_t start = qel::QelTimerRead();
    const int code = zanthc::ZanthCMain("\"" + input + "\" \"" + out + "\" /O " + switches + rate + " " + options);
    seconds = (qel::QelTimerRead() - start) / 1000.0;
    state.SetIterationTime(seconds);
    if (code != 0) state.SkipWithError("ZanthC failed");
  }
  // Gives "ZanthC classic" without options, otherwise "ZanthC " plus the options, such as "ZanthC
  // --rdo". PrintTables and the decode registration look rows up by exactly these strings.
  const std::string family = "ZanthC" + (options.empty() ? std::string(" classic") : " " + options);
  // The height passed matches GetClip's three quarters of the width.
  Report(state, clip, family, switches, out, Psnr(files.clip, DecodeZanther(out, width, width * 3 / 4)), seconds);
}

void Gifsicle(benchmark::State& state, std::string kind, int width, std::string options) {
  const ClipFiles& files = GetClip(kind, width);
  if (files.clip.indices.empty()) {
    state.SkipWithError("the photograph cannot be read");
    return;
  }
  const std::string clip = kind + std::to_string(width);
  const std::string out = Scratch().File(clip + "_gifsicle" + FileTag(options) + ".gif");
  double seconds = 0;
  for (auto _ : state) {
    const uint64_t start = qel::QelTimerRead();
    const std::string command = "gifsicle " + options + " \"" + files.gif + "\" -o \"" + out + "\"";
    const int code = std::system(command.c_str());
    seconds = (qel::QelTimerRead() - start) / 1000.0;
    state.SetIterationTime(seconds);
    if (code != 0) state.SkipWithError("gifsicle failed (is it installed?)");
  }
  // The gifsicle output is read back as RGB frames and scored against the true-colour source.
  Report(state, clip, "gifsicle", options, out, Psnr(files.clip, zthtest::ReadRgbFrames(out)), seconds);
}

// img2webp of the true-colour frames; lossy ones with a key frame at least
// every four frames.
void Img2WebP(benchmark::State& state, std::string kind, int width, std::string options) {
  const ClipFiles& files = GetClip(kind, width);
  // Tests pngs rather than indices, since img2webp reads the PNG files.
  if (files.pngs.empty()) {
    state.SkipWithError("the photograph cannot be read");
    return;
  }
  const std::string clip = kind + std::to_string(width);
  const std::string out = Scratch().File(clip + "_webp" + FileTag(options) + ".webp");
  const bool lossless = options.find("-lossless") != std::string::npos;
  // -d is each frame's duration in milliseconds: 1000/15 gives 66 by integer division.
  std::string command = std::string("img2webp ") + (lossless ? "" : "-kmin 3 -kmax 4 ") + "-d " +
                        std::to_string(1000 / kFramesPerSecond) + " " + options;
  for (const std::string& png : files.pngs) command += " \"" + png + "\"";
  command += " -o \"" + out + "\" >/dev/null 2>&1";
  double seconds = 0;
  for (auto _ : state) {
    const uint64_t start = qel::QelTimerRead();
    const int code = std::system(command.c_str());
    seconds = (qel::QelTimerRead() - start) / 1000.0;
    state.SetIterationTime(seconds);
    if (code != 0) state.SkipWithError("img2webp failed (is the webp package installed?)");
  }
  // The family label follows the -lossless test, so the lossy and lossless rows form separate
  // curves.
  Report(state, clip, lossless ? "img2webp -lossless" : "img2webp -lossy", options, out,
         Psnr(files.clip, DecodeWebP(out)), seconds);
}

// Decoding speed on the files the curves made: every frame of the Zanther
// file into an 8-bit buffer with our decoder, or every frame of the WebP file
// into RGBA with libwebp's animation decoder. `pick` chooses the file: the
// row of that family whose PSNR is nearest the median of its curve.
const Row* PickRow(const std::string& clip, const std::string& family) {
  std::vector<const Row*> rows;
  for (const Row& r : Rows())
    if (r.clip == clip && r.family == family) rows.push_back(&r);
  if (rows.empty()) return nullptr;
  // Sorts the family's rows by PSNR and takes the middle one. With 7 rows that is index 3; with 4
  // rows, index 2, the upper of the two middle rows.
  std::sort(rows.begin(), rows.end(), [](const Row* a, const Row* b) { return a->psnr < b->psnr; });
  return rows[rows.size() / 2];
}

// Maps a decode benchmark name to its frames per second. SummaryReporter fills it and PrintTables
// reads it.
std::map<std::string, double>& DecodeFps() {
  static std::map<std::string, double> fps;
  return fps;
}

void DecodeZantherFile(benchmark::State& state, std::string clip, std::string family) {
  const Row* row = PickRow(clip, family);
  if (!row) {
    state.SkipWithError("no file of that encoder (run its curve first)");
    return;
  }
  // The file is read into memory before timing, so only decoding is measured.
  const std::vector<uint8_t> bytes = FileBytes(row->file);
  ZanthHandle opened(ZanthOpen(ZanthSource::Image(bytes.data(), bytes.size()), 0));
  Zanth* z = opened.get();
  if (!z) {
    state.SkipWithError("open failed");
    return;
  }
  // Width, height and frame count come from the file's header, so the buffer fits whichever file
  // PickRow chose.
  const uint32_t w = z->header.width, h = z->header.height, n = z->header.frameCount;
  std::vector<uint8_t> buffer(size_t{w} * h);
  ZanthSetOutput(z, 0, 0, w, h, buffer.data(), 0);
  uint64_t frames = 0;
  for (auto _ : state) {
    for (uint32_t f = 0; f < n; ++f) {
      ZanthDecodeFrame(z);
      ZanthAdvance(z);
    }
    benchmark::DoNotOptimize(buffer.data());
    frames += n;
  }
  // kIsRate divides the total frames decoded over all iterations by the elapsed time, giving
  // frames per second.
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["bytes"] = row->bytes;
  opened.reset();
}

void DecodeWebPFile(benchmark::State& state, std::string clip, std::string family) {
  const Row* row = PickRow(clip, family);
  if (!row) {
    state.SkipWithError("no file of that encoder (run its curve first)");
    return;
  }
  const std::vector<uint8_t> bytes = FileBytes(row->file);
  WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  // Threads are turned off so libwebp decodes on the calling thread.
  options.use_threads = 0;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) {
    state.SkipWithError("libwebp cannot open the file");
    return;
  }
  uint64_t frames = 0;
  for (auto _ : state) {
    // Rewinds to the first frame, so every iteration decodes the whole animation.
    WebPAnimDecoderReset(decoder);
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
      uint8_t* rgba = nullptr;
      int timestamp = 0;
      if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) break;
      benchmark::DoNotOptimize(rgba);
      ++frames;
    }
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["bytes"] = row->bytes;
  WebPAnimDecoderDelete(decoder);
}

// Records the decoders' speeds for the summary (the counters' rates are
// only known once a benchmark has finished).
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Decode speeds are recorded here because the rates only exist once a run has finished; the runs
  // are then passed on to the console output unchanged.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string name = r.benchmark_name();
      // Drops everything from "/min_time" on, so the key equals the registered name that
      // PrintTables looks up, such as "Decode/ZanthC_rdo/pan320".
      const std::string key = name.substr(0, name.find("/min_time"));
      if (key.rfind("Decode", 0) == 0 && r.counters.count("fps")) DecodeFps()[key] = r.counters.at("fps");
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Data rates in bytes per second at 15 frames per second, as a user would
// pick them for each clip.
struct Setting {
  const char* kind;
  int width;
  int rate;
};
// The 640x480 settings. main turns each rate into matching /N and /K switches, for example
// "/N500000 /K500000".
const Setting kSettings[] = {{"pan", 640, 1000000}, {"pan", 640, 500000}, {"cartoon", 640, 60000}};

// The settings of the curves at 320x240.
const char* const kPanRates[] = {"/N15000 /K15000", "/N30000 /K30000", "/N60000 /K60000", "/N120000 /K120000",
                                 "/N250000 /K250000", "/N500000 /K500000", "/N1000000 /K1000000"};
// Ends with /N0 /K0, the setting SmallestExact counts as exact.
const char* const kCartoonRates[] = {"/N8000 /K8000", "/N15000 /K15000", "/N30000 /K30000", "/N60000 /K60000",
                                     "/N0 /K0"};
// Each mode runs at every rate of its clip: 4 x 7 = 28 pan runs and 4 x 5 = 20 cartoon runs. The
// empty mode is the classic one.
const char* const kZanthModes[] = {"", "--rdo", "--scene-palettes", "--rdo --scene-palettes"};
const char* const kGifsicleOptions[] = {"-O3", "-O3 --lossy=20", "-O3 --lossy=80", "-O3 --lossy=200"};
const char* const kWebPQualities[] = {"5", "15", "30", "50", "70", "85", "95"};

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
  // Collects every whole 4x4 block of the first frame as 16 consecutive bytes, row by row, and
  // drops partial blocks at the right and bottom. 320x240 gives 80 x 60 = 4800 blocks.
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
  // The block count per iteration is multiplied by the number of iterations and divided by the
  // time, giving blocks per second.
  state.counters["blocks_per_s"] = benchmark::Counter(double(blocks.size() / 16), benchmark::Counter::kIsIterationInvariantRate);
}

// Gathers the rows of one clip and family as bytes-against-PSNR points and keeps only those
// Frontier returns.
std::vector<zbench::CurvePoint> Curve(const std::string& clip, const std::string& family) {
  std::vector<zbench::CurvePoint> points;
  for (const Row& r : Rows())
    if (r.clip == clip && r.family == family) points.push_back({r.bytes, r.psnr, r.setting});
  return zbench::Frontier(points);
}

void PrintComparison(const std::string& clip, const std::string& a, const std::string& b) {
  const zbench::Comparison c = zbench::CompareAtEqualPsnr(Curve(clip, a), Curve(clip, b));
  // A negative ratio means the two curves share no PSNR range.
  if (c.ratio < 0)
    std::printf("| %s | %s | %s | no common PSNR range |\n", clip.c_str(), a.c_str(), b.c_str());
  else
    std::printf("| %s | %s | %s | %.2fx (%.1f-%.1f dB) |\n", clip.c_str(), a.c_str(), b.c_str(), c.ratio, c.lowDb,
                c.highDb);
}

// The smallest file that keeps every pixel of its input: lossless WebP, or a
// Zanther file at 0 percent of error (every 8-bit index exact; its PSNR to the
// true-colour source is that of the palette's 6-bit components).
double SmallestExact(const std::string& clip, const std::string& family) {
  // Stays -1 when no row is exact. A row counts as exact when Psnr gave it 99 for identical bytes
  // or its setting is /N0 /K0, and the smallest such file is kept.
  double best = -1;
  for (const Row& r : Rows())
    if (r.clip == clip && r.family == family && (r.psnr >= 99 || r.setting == "/N0 /K0") &&
        (best < 0 || r.bytes < best))
      best = r.bytes;
  return best;
}

// Runs after all benchmarks. It prints the raw rows in run order, then the size ratios at equal
// PSNR, the exact-file ratio, the decode speeds and, when asked for, the plot.
void PrintTables() {
  std::printf("\n| clip | encoder | setting | bytes | PSNR dB | encode fps |\n|---|---|---|---:|---:|---:|\n");
  for (const Row& r : Rows())
    std::printf("| %s | %s | %s | %.0f | %.2f | %.1f |\n", r.clip.c_str(), r.family.c_str(), r.setting.c_str(),
                r.bytes, r.psnr, r.fps);
  std::printf("\n| clip | encoder | against | size ratio at equal PSNR |\n|---|---|---|---:|\n");
  for (const std::string clip : {"pan320", "cartoon320"}) {
    PrintComparison(clip, "ZanthC --rdo", "ZanthC classic");
    PrintComparison(clip, "ZanthC --rdo", "img2webp -lossy");
    PrintComparison(clip, "ZanthC classic", "img2webp -lossy");
    PrintComparison(clip, "ZanthC --scene-palettes", "ZanthC classic");
    PrintComparison(clip, "ZanthC --rdo --scene-palettes", "ZanthC classic");
    PrintComparison(clip, "ZanthC --rdo --scene-palettes", "img2webp -lossy");
    PrintComparison(clip, "ZanthC --rdo", "gifsicle");
  }
  // Only the cartoon clip has lossless WebP runs, so only it gets the exact-size comparison.
  const double lossless = SmallestExact("cartoon320", "img2webp -lossless");
  for (const std::string family : {"ZanthC classic", "ZanthC --rdo"}) {
    const double exact = SmallestExact("cartoon320", family);
    if (exact > 0 && lossless > 0)
      std::printf("| cartoon320 | %s exact | img2webp -lossless | %.2fx (%.0f / %.0f bytes) |\n", family.c_str(),
                  exact / lossless, exact, lossless);
  }
  std::printf("\n| clip | our decoder (fps) | libwebp WebPAnimDecoder (fps) | ratio |\n|---|---:|---:|---:|\n");
  for (const std::string clip : {"pan320", "cartoon320"}) {
    const std::string ours = "Decode/ZanthC_rdo/" + clip, theirs = "Decode/WebPAnimDecoder/" + clip;
    // A decode row is printed only when both decoders recorded a speed, for example when neither
    // was filtered out.
    if (DecodeFps().count(ours) && DecodeFps().count(theirs))
      std::printf("| %s | %.0f | %.0f | %.1fx |\n", clip.c_str(), DecodeFps()[ours], DecodeFps()[theirs],
                  DecodeFps()[ours] / DecodeFps()[theirs]);
  }
  // Plotting runs only with --plot=. Families without rows are left out of a panel.
  if (!gPlot.empty()) {
    std::vector<zbench::PlotPanel> panels;
    for (const std::string clip : {"pan320", "cartoon320"}) {
      zbench::PlotPanel panel{(clip == "pan320" ? "camera pan, 320x240, " : "flat cartoon, 320x240, ") +
                                  std::to_string(gFrames) + " frames",
                              {}};
      for (const std::string family : {"ZanthC classic", "ZanthC --rdo", "ZanthC --scene-palettes",
                                       "ZanthC --rdo --scene-palettes", "gifsicle", "img2webp -lossy",
                                       "img2webp -lossless"}) {
        std::vector<zbench::CurvePoint> points = Curve(clip, family);
        if (!points.empty()) panel.series.push_back({family, points});
      }
      panels.push_back(panel);
    }
    std::printf("\nplot %s: %s\n", gPlot.c_str(), zbench::PlotCurves(panels, gPlot, Scratch().path()) ? "written" : "FAILED (gnuplot?)");
  }
}

// Registers a benchmark that runs once in milliseconds, counting only the time set with
// SetIterationTime. Args is deduced from both fn and the arguments, so they must match exactly;
// this is why callers wrap strings in std::string.
template <typename... Args>
void Once(const std::string& name, void (*fn)(benchmark::State&, Args...), Args... args) {
  benchmark::RegisterBenchmark(name.c_str(), fn, args...)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--photo=", 0) == 0) gPhoto = a.substr(8);
    // Fewer than 2 frames, or an unparsable number, becomes 2.
    if (a.rfind("--frames=", 0) == 0) gFrames = std::max(2, std::atoi(a.c_str() + 9));
    if (a.rfind("--plot=", 0) == 0) gPlot = a.substr(7);
  }
  qel::StatusInit(0, true);  // no status line between the benchmark's lines
  for (const std::string kind : {"pan", "cartoon"}) {
    const std::string clip = kind + "320";
    for (const std::string mode : kZanthModes) {
      const std::string tag = mode.empty() ? "classic" : FileTag(mode.substr(2));
      // Pan and cartoon clips use different rate lists, since the two take very different data
      // rates.
      for (const char* rate : kind == "pan" ? std::vector<const char*>(std::begin(kPanRates), std::end(kPanRates))
                                            : std::vector<const char*>(std::begin(kCartoonRates), std::end(kCartoonRates)))
        Once("ZanthC_" + tag + "/" + clip + "/" + FileTag(rate), ZanthC, kind, 320, std::string(rate), mode);
    }
    for (const char* options : kGifsicleOptions)
      Once("gifsicle/" + clip + "/" + FileTag(options), Gifsicle, kind, 320, std::string(options));
    for (const char* q : kWebPQualities)
      Once("img2webp_lossy/" + clip + "/q" + q, Img2WebP, kind, 320, std::string("-lossy -q ") + q);
    if (kind == "cartoon") Once("img2webp_lossless/" + clip, Img2WebP, kind, 320, std::string("-lossless -q 100 -m 6"));
    // Registered after the encoders of the same clip, so the rows PickRow needs exist when these
    // run in registration order.
    benchmark::RegisterBenchmark(("Decode/ZanthC_rdo/" + clip).c_str(), DecodeZantherFile, clip,
                                 std::string("ZanthC --rdo"))
        ->MinTime(0.5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Decode/WebPAnimDecoder/" + clip).c_str(), DecodeWebPFile, clip,
                                 std::string("img2webp -lossy"))
        ->MinTime(0.5)->Unit(benchmark::kMillisecond);
  }
  // At 640x480 only classic mode runs, at the three rates of kSettings.
  for (const Setting& s : kSettings) {
    const std::string rate = "/N" + std::to_string(s.rate) + " /K" + std::to_string(s.rate);
    Once("ZanthC_classic/" + std::string(s.kind) + "640/" + FileTag(rate), ZanthC, std::string(s.kind), s.width, rate,
         std::string());
  }
  for (const std::string kind : {"pan", "cartoon"}) {
    Once("gifsicle/" + kind + "640/O3", Gifsicle, kind, 640, std::string("-O3"));
    Once("gifsicle/" + kind + "640/O3_lossy80", Gifsicle, kind, 640, std::string("-O3 --lossy=80"));
  }
  // Compares the scalar best-colour kernel with the one ChooseBestColour picks, on the same
  // blocks.
  benchmark::RegisterBenchmark("FitBlocks/scalar", FitBlocks, zanthc::BestColourScalar)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FitBlocks/chosen_kernel", FitBlocks, zanthc::ChooseBestColour(false))
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  // The summary reporter both prints the usual console output and records the decode speeds.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Printed after Shutdown from the collected rows and speeds, so all benchmark output comes
  // first.
  PrintTables();
  return 0;
}
