/*
 * Analyse reads the input once and starts a new scene where the 8x8 cell means jump, or every
 * paletteEvery frames. It feeds sampled frames of each scene to a PaletteMaker, keeps one palette
 * per scene, then rewinds the input. Map turns a frame into indices with its scene's palette:
 * nearest colours come from a cache over all 2^24 RGB values, cleared on each scene change, and
 * dithering is optional. A pixel that barely moved since the previous Map call in the same scene
 * keeps its index. Analyse must succeed before Map.
 */
#include "compressor/scene_palettes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zanthc {

namespace {

// A scene ends where the mean change of the 8x8-pixel cell averages from one
// frame to the next exceeds this (0 to 255): a cut, not motion.
constexpr int kCutMeanChange = 28;
// A pixel whose components all moved by at most this much stands still.
constexpr int kStillTolerance = 2;

std::vector<uint8_t> CellMeans(const qel::graphics::GFile* g) {
  // Edge cells may be partial: width 100 gives 13 cells, the last 4 columns wide, so each cell
  // keeps its own pixel count.
  const int cw = (g->width + 7) / 8, ch = (g->height + 7) / 8;
  std::vector<uint32_t> sum(size_t(cw) * ch * 3, 0), count(size_t(cw) * ch, 0);
  for (int y = 0; y < g->height; ++y) {
    const uint8_t* row = g->pixels + size_t(y) * g->rowWidth;
    for (int x = 0; x < g->width; ++x) {
      const size_t cell = size_t(y / 8) * cw + x / 8;
      for (int c = 0; c < 3; ++c) sum[cell * 3 + c] += row[x * 3 + c];
      ++count[cell];
    }
  }
  std::vector<uint8_t> means(sum.size());
  // i / 3 is the cell of component i.
  for (size_t i = 0; i < sum.size(); ++i) means[i] = static_cast<uint8_t>(sum[i] / count[i / 3]);
  return means;
}

}  // namespace

bool ScenePalettes::Analyse(qel::graphics::GFile* g, const qel::graphics::GFileSettings& settings) {
  layout_ = qel::graphics::ChoosePaletteLayout(settings.colours, settings.paletteStart, settings.rotationReserve,
                                        settings.systemColours != 2);
  dither_ = settings.halftone != 2;
  std::unique_ptr<qel::graphics::PaletteMaker> maker;
  std::vector<uint8_t> before, rgb(size_t(g->width) * g->height * 3);
  auto finish = [&]() {
    if (!maker || !maker->Make()) return false;
    qel::graphics::Palette palette{};
    // A system layout takes entries 0-9 and 246-255 (30 bytes each) from the system colours.
    if (layout_.system) {
      const qel::graphics::Palette& sys = qel::graphics::SystemColours();
      std::memcpy(palette.data(), sys.data(), 30);
      std::memcpy(palette.data() + 246 * 3, sys.data() + 246 * 3, 30);
    }
    std::memcpy(palette.data() + layout_.first * 3, maker->entries().data(),
                std::min<size_t>(maker->entries().size(), size_t(layout_.count) * 3));
    palettes_.push_back(palette);
    return true;
  };
  // 300 frames give 25, so every 25th frame from the scene's start is sampled; under 24 frames
  // give 1, which samples every frame.
  const int32_t sampleEvery = std::max(1, g->frameCount / 12);
  qel::graphics::GFileReset(g);
  for (int32_t f = 0; qel::graphics::GFileGet(g); ++f) {
    std::vector<uint8_t> means = CellMeans(g);
    // Frame 0 always starts a scene, which also keeps the change loop away from the still-empty
    // before.
    bool cut = f == 0;
    if (!cut && settings.paletteEvery > 0 && f - sceneStart_.back() >= settings.paletteEvery) cut = true;
    if (!cut) {
      uint64_t change = 0;
      for (size_t i = 0; i < means.size(); ++i) change += uint64_t(std::abs(int(means[i]) - int(before[i])));
      // A cut needs the summed change to exceed 28 per mean: 400 cells are 1200 means, so the sum
      // must pass 33600.
      cut = change > uint64_t(kCutMeanChange) * means.size();
    }
    if (cut) {
      if (f > 0 && !finish()) return false;
      sceneStart_.push_back(f);
      maker = std::make_unique<qel::graphics::PaletteMaker>(layout_.count, dither_);
    }
    for (int y = 0; y < g->height; ++y)
      std::memcpy(&rgb[size_t(y) * g->width * 3], g->pixels + size_t(y) * g->rowWidth, size_t(g->width) * 3);
    // The palette needs the colours of the scene, not every frame of them:
    // about a dozen frames over the input keep libimagequant's histogram small.
    if ((f - sceneStart_.back()) % sampleEvery == 0) maker->Add(rgb.data(), g->width, g->height);
    before = std::move(means);
  }
  // Fails when reading stopped short or the last palette fails; the rewind lets the compressor
  // read again from frame 0.
  if (g->framesRead < g->frameCount || sceneStart_.empty() || !finish()) return false;
  qel::graphics::GFileReset(g);
  return true;
}

int32_t ScenePalettes::SceneOf(int32_t frame) const {
  const auto it = std::upper_bound(sceneStart_.begin(), sceneStart_.end(), frame);
  // With starts {0, 40, 95} and frame 40, upper_bound reaches 95, so the scene is 1.
  return it == sceneStart_.begin() ? 0 : static_cast<int32_t>(it - sceneStart_.begin() - 1);
}

uint8_t ScenePalettes::Nearest(int r, int g, int b) {
  const size_t key = size_t(r) << 16 | size_t(g) << 8 | size_t(b);
  // A -1 entry is not yet computed; the search covers only the layout's range, and ties keep the
  // lowest index.
  if (nearest_[key] >= 0) return static_cast<uint8_t>(nearest_[key]);
  const qel::graphics::Palette& p = palettes_[static_cast<size_t>(cachedScene_)];
  int best = layout_.first;
  int bestDistance = 1 << 30;
  for (int i = layout_.first; i < layout_.first + layout_.count; ++i) {
    const int dr = p[3 * i] - r, dg = p[3 * i + 1] - g, db = p[3 * i + 2] - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  nearest_[key] = static_cast<int16_t>(best);
  return static_cast<uint8_t>(best);
}

void ScenePalettes::Map(int32_t frame, const qel::graphics::GFile* g, uint8_t* indices, int32_t pitch, uint8_t* paletteOut) {
  const int32_t scene = SceneOf(frame);
  if (scene != cachedScene_) {
    cachedScene_ = scene;
    // Cached answers hold for one palette only.
    nearest_.assign(size_t{1} << 24, -1);
  }
  const qel::graphics::Palette& p = palettes_[static_cast<size_t>(scene)];
  std::memcpy(paletteOut, p.data(), 768);
  const int w = g->width, h = g->height;
  const bool still = havePrevious_ && previousScene_ == scene;
  previousRgb_.resize(size_t(w) * h * 3);
  previousIndices_.resize(size_t(w) * h);
  // Floyd-Steinberg error diffusion over two rows of errors; a pixel that
  // stands still keeps its index and passes on the error of that index.
  std::vector<int> error(size_t(w + 2) * 3 * 2, 0);
  for (int y = 0; y < h; ++y) {
    int* now = &error[size_t(y & 1) * (w + 2) * 3];
    int* below = &error[size_t((y + 1) & 1) * (w + 2) * 3];
    std::fill(below, below + (w + 2) * 3, 0);
    const uint8_t* row = g->pixels + size_t(y) * g->rowWidth;
    for (int x = 0; x < w; ++x) {
      const size_t at = size_t(y) * w + x;
      const uint8_t* source = row + x * 3;
      bool keep = still;
      // The comparison is with the RGB stored when this pixel's index last changed, not with the
      // previous frame, so slow drift past 2 still ends the reuse.
      for (int c = 0; c < 3 && keep; ++c) keep = std::abs(int(source[c]) - int(previousRgb_[at * 3 + c])) <= kStillTolerance;
      int value[3];
      for (int c = 0; c < 3; ++c)
        value[c] = std::clamp(int(source[c]) + (dither_ ? now[(x + 1) * 3 + c] / 16 : 0), 0, 255);
      const uint8_t index = keep ? previousIndices_[at] : Nearest(value[0], value[1], value[2]);
      indices[size_t(y) * pitch + x] = index;
      previousIndices_[at] = index;
      if (!keep) std::memcpy(&previousRgb_[at * 3], source, 3);
      if (!dither_) continue;
      for (int c = 0; c < 3; ++c) {
        // A kept pixel still passes on its kept index's error, and each error is clamped to plus
        // or minus 64 before it is spread.
        const int e = std::clamp(value[c] - int(p[3 * index + c]), -64, 64);
        now[(x + 2) * 3 + c] += e * 7;
        below[x * 3 + c] += e * 3;
        below[(x + 1) * 3 + c] += e * 5;
        below[(x + 2) * 3 + c] += e;
      }
    }
  }
  havePrevious_ = true;
  previousScene_ = scene;
}

}  // namespace zanthc
