/*
 * Places a palette among the 256 entries, builds palettes from RGB frames and maps RGB pixels to
 * palette indices. PaletteMaker wraps libimagequant: Add feeds frames into one histogram, Make
 * quantizes it into entries_, and Remap then maps frames to that palette, so the calls go Add,
 * Make, Remap. RemapToPalette instead maps pixels to a given palette range by nearest colour, with
 * optional error diffusion.
 */
#include "qelutil/graphics/palette_builder.h"

#include <libimagequant.h>

#include <algorithm>
#include <cstring>

namespace qel::graphics {

// Built once on first use: 10 RGB triples at entries 0 to 9 and 10 at entries 246 to 255, with the
// rest zero.
const Palette& SystemColours() {
  static const Palette colours = [] {
    static const uint8_t low[30] = {0, 0, 0, 128, 0, 0, 0, 128, 0, 128, 128, 0, 0, 0, 128,
                                    128, 0, 128, 0, 128, 128, 192, 192, 192, 192, 220, 192, 166, 202, 240};
    static const uint8_t high[30] = {255, 251, 240, 160, 160, 164, 128, 128, 128, 255, 0, 0, 0, 255, 0,
                                     255, 255, 0, 0, 0, 255, 255, 0, 255, 0, 255, 255, 255, 255, 255};
    Palette p{};
    std::memcpy(p.data(), low, 30);
    std::memcpy(p.data() + 246 * 3, high, 30);
    return p;
  }();
  return colours;
}

// With system colours the usable range shrinks to entries 10 to 245. `reserve` entries are kept
// free at the top, `count` is clamped to what remains, and a negative `start` centres the palette.
// Example: 100 colours, start -1, reserve 20 and no system colours give count 100 and first
// (256-20-100)/2 = 68.
PaletteLayout ChoosePaletteLayout(int colours, int start, int reserve, bool system) {
  PaletteLayout l;
  l.system = system;
  const int availStart = system ? 10 : 0, availSize = system ? 236 : 256;
  reserve = std::clamp(reserve, 0, availSize - 2);
  l.count = std::clamp(colours, 2, availSize - reserve);
  const int lastFirst = availStart + availSize - reserve - l.count;
  l.first = start < 0 ? availStart + (availSize - reserve - l.count) / 2 : std::clamp(start, availStart, lastFirst);
  return l;
}

struct PaletteMaker::Impl {
  liq_attr* attr = nullptr;
  liq_histogram* histogram = nullptr;
  liq_result* result = nullptr;
  bool dither = false;
  int added = 0;
  // Frees in the reverse order of creation; each pointer may still be null if its step never ran.
  ~Impl() {
    if (result) liq_result_destroy(result);
    if (histogram) liq_histogram_destroy(histogram);
    if (attr) liq_attr_destroy(attr);
  }
};

namespace {

std::vector<uint8_t> ToRgba(const uint8_t* rgb, size_t pixels) {
  std::vector<uint8_t> rgba(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    std::memcpy(&rgba[i * 4], rgb + i * 3, 3);
    // Every pixel is made opaque, since libimagequant takes RGBA.
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

}  // namespace

PaletteMaker::PaletteMaker(int colours, bool dither) : impl_(std::make_unique<Impl>()) {
  impl_->attr = liq_attr_create();
  liq_set_max_colors(impl_->attr, std::clamp(colours, 2, 256));
  liq_set_speed(impl_->attr, 4);
  impl_->histogram = liq_histogram_create(impl_->attr);
  impl_->dither = dither;
}

PaletteMaker::~PaletteMaker() = default;

void PaletteMaker::Add(const uint8_t* rgb, int width, int height) {
  std::vector<uint8_t> rgba = ToRgba(rgb, static_cast<size_t>(width) * height);
  liq_image* image = liq_image_create_rgba(impl_->attr, rgba.data(), width, height, 0);
  if (!image) return;
  // `added` counts only frames that reached the histogram, and Make refuses while it is zero.
  if (liq_histogram_add_image(impl_->histogram, impl_->attr, image) == LIQ_OK) ++impl_->added;
  liq_image_destroy(image);
}

bool PaletteMaker::Make() {
  if (!impl_->added) return false;
  if (liq_histogram_quantize(impl_->histogram, impl_->attr, &impl_->result) != LIQ_OK) return false;
  // Dithering is set on the result, so it applies to every later Remap.
  liq_set_dithering_level(impl_->result, impl_->dither ? 1.0f : 0.0f);
  const liq_palette* p = liq_get_palette(impl_->result);
  entries_.clear();
  for (unsigned i = 0; i < p->count; ++i) {
    entries_.push_back(p->entries[i].r);
    entries_.push_back(p->entries[i].g);
    entries_.push_back(p->entries[i].b);
  }
  return true;
}

bool PaletteMaker::Remap(const uint8_t* rgb, int width, int height, uint8_t* indices) {
  if (!impl_->result) return false;
  std::vector<uint8_t> rgba = ToRgba(rgb, static_cast<size_t>(width) * height);
  liq_image* image = liq_image_create_rgba(impl_->attr, rgba.data(), width, height, 0);
  if (!image) return false;
  bool ok = liq_write_remapped_image(impl_->result, image, indices, static_cast<size_t>(width) * height) == LIQ_OK;
  liq_image_destroy(image);
  // The palette stays the one made from the histogram; a remap never changes it.
  return ok;
}

void RemapToPalette(const uint8_t* rgb, int width, int height, const Palette& palette, int first, int count, bool dither,
                    uint8_t* indices) {
  // A direct-mapped cache of recent colours keeps the exhaustive search rare.
  struct Slot { uint32_t colour = 0xFFFFFFFF; uint8_t index = 0; };
  // The cache has 16384 slots. A key has only 24 bits, so the initial 0xFFFFFFFF never matches and
  // an empty slot is always a miss.
  std::vector<Slot> cache(1 << 14);
  auto nearest = [&](int r, int g, int b) -> uint8_t {
    uint32_t key = static_cast<uint32_t>(r << 16 | g << 8 | b);
    // The top 14 bits of the 32-bit product pick the slot; a collision just replaces the older
    // colour.
    Slot& s = cache[(key * 2654435761u) >> 18];
    if (s.colour == key) return s.index;
    int best = first;
    int bestDistance = INT32_MAX;
    for (int i = first; i < first + count; ++i) {
      int dr = palette[i * 3] - r, dg = palette[i * 3 + 1] - g, db = palette[i * 3 + 2] - b;
      // Weighted squared distance, with green counting most and blue least; an exact match ends
      // the search.
      int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
      if (d < bestDistance) { bestDistance = d; best = i; if (!d) break; }
    }
    s.colour = key;
    s.index = static_cast<uint8_t>(best);
    return s.index;
  };
  if (!dither) {
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
      indices[i] = nearest(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    return;
  }
  // Floyd-Steinberg with errors in 1/16 units, two rows of error kept.
  std::vector<int> errors(static_cast<size_t>(width + 2) * 3 * 2, 0);
  int* current = errors.data();
  int* next = errors.data() + (width + 2) * 3;
  for (int y = 0; y < height; ++y) {
    std::fill(next, next + (width + 2) * 3, 0);
    for (int x = 0; x < width; ++x) {
      const uint8_t* px = rgb + (static_cast<size_t>(y) * width + x) * 3;
      int c[3];
      // `current` is offset by one pixel, so index x+1 holds this pixel's error; dividing by 16
      // turns the 1/16 units back into colour levels.
      for (int k = 0; k < 3; ++k) c[k] = std::clamp(px[k] + current[(x + 1) * 3 + k] / 16, 0, 255);
      uint8_t index = nearest(c[0], c[1], c[2]);
      indices[static_cast<size_t>(y) * width + x] = index;
      for (int k = 0; k < 3; ++k) {
        int e = c[k] - palette[index * 3 + k];
        // The error spreads 7/16 to the right, 3/16 below-left, 5/16 below and 1/16 below-right.
        // One pixel of padding on each side keeps x-1 and x+1 inside the rows.
        current[(x + 2) * 3 + k] += e * 7;
        next[x * 3 + k] += e * 3;
        next[(x + 1) * 3 + k] += e * 5;
        next[(x + 2) * 3 + k] += e;
      }
    }
    // The finished row becomes `next` and is cleared at the top of the following pass.
    std::swap(current, next);
  }
}

}  // namespace qel::graphics
