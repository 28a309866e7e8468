/*
 * Builds a palette by median cut and maps pixels to it. MedianCutPalette copies the pixels into
 * one array that the splits reorder in place. Each Box is a half-open range of that array plus its
 * widest channel, and splitting a box reorders only its own range, so boxes never overlap. The
 * means of the final boxes become the palette. MapNearest then picks the closest entry for each
 * pixel and remembers the answer per colour in a hashed cache.
 */
#include "bench/quantise/median_cut.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>

namespace quantbench {

namespace {

struct Box {
  size_t begin, end;  // range in the pixel order
  // axis is the channel with the largest spread and range is that spread; an empty range keeps
  // range -1 and axis 0.
  int axis;
  int range;
};

// Ties go to the lowest channel: red 10..200 and blue 0..190 both spread 190, so axis is 0.
Box Measure(const std::vector<std::array<uint8_t, 3>>& p, size_t begin, size_t end) {
  uint8_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (size_t i = begin; i < end; ++i)
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], p[i][c]);
      hi[c] = std::max(hi[c], p[i][c]);
    }
  // Starting at -1 lets a non-empty box whose pixels are all equal (spread 0) still take an axis.
  Box b{begin, end, 0, -1};
  for (int c = 0; c < 3; ++c)
    if (hi[c] - lo[c] > b.range) {
      b.range = hi[c] - lo[c];
      b.axis = c;
    }
  return b;
}

}  // namespace

std::vector<uint8_t> MedianCutPalette(const uint8_t* rgb, size_t pixels, int colours) {
  std::vector<std::array<uint8_t, 3>> p(pixels);
  std::memcpy(p.data(), rgb, pixels * 3);
  // The comparator puts the box with the widest spread on top, so that box is split first.
  auto wider = [](const Box& a, const Box& b) { return a.range < b.range; };
  std::priority_queue<Box, std::vector<Box>, decltype(wider)> boxes(wider);
  boxes.push(Measure(p, 0, pixels));
  std::vector<Box> done;
  // Stops when the box count reaches colours or nothing is left to split; colours of 1 or less
  // gives one entry, the mean of all pixels.
  while (static_cast<int>(boxes.size() + done.size()) < colours && !boxes.empty()) {
    Box b = boxes.top();
    boxes.pop();
    if (b.range <= 0 || b.end - b.begin < 2) {
      done.push_back(b);
      continue;
    }
    // For begin 0, end 5: mid is 2, giving halves [0,2) and [2,5); nth_element leaves no pixel
    // before mid larger on the axis than any pixel after it.
    size_t mid = b.begin + (b.end - b.begin) / 2;
    std::nth_element(p.begin() + b.begin, p.begin() + mid, p.begin() + b.end,
                     [&](const auto& x, const auto& y) { return x[b.axis] < y[b.axis]; });
    boxes.push(Measure(p, b.begin, mid));
    boxes.push(Measure(p, mid, b.end));
  }
  while (!boxes.empty()) {
    done.push_back(boxes.top());
    boxes.pop();
  }
  std::vector<uint8_t> palette;
  for (const Box& b : done) {
    uint64_t sum[3] = {};
    for (size_t i = b.begin; i < b.end; ++i)
      for (int c = 0; c < 3; ++c) sum[c] += p[i][c];
    // Rounded mean: a sum of 5 over 2 pixels gives (5+1)/2 = 3; the floor of 1 keeps an empty box
    // from dividing by zero.
    const uint64_t n = std::max<uint64_t>(1, b.end - b.begin);
    for (int c = 0; c < 3; ++c) palette.push_back(static_cast<uint8_t>((sum[c] + n / 2) / n));
  }
  return palette;
}

void MapNearest(const uint8_t* rgb, size_t pixels, const std::vector<uint8_t>& palette, uint8_t* indices) {
  // colour starts at 0xFFFFFFFF, which no 24-bit key equals, so an unused slot always misses.
  struct Slot { uint32_t colour = 0xFFFFFFFF; uint8_t index = 0; };
  std::vector<Slot> cache(1 << 16);
  const size_t entries = palette.size() / 3;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* px = rgb + i * 3;
    uint32_t key = static_cast<uint32_t>(px[0] << 16 | px[1] << 8 | px[2]);
    // The product wraps to 32 bits and its top 16 bits pick one of the 65536 slots; a colliding
    // colour just overwrites the slot.
    Slot& s = cache[(key * 2654435761u) >> 16];
    if (s.colour != key) {
      // Strict < keeps the earliest entry on ties; an empty palette leaves index 0.
      int best = 0, bestDistance = INT32_MAX;
      for (size_t e = 0; e < entries; ++e) {
        int dr = palette[e * 3] - px[0], dg = palette[e * 3 + 1] - px[1], db = palette[e * 3 + 2] - px[2];
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
          bestDistance = d;
          best = static_cast<int>(e);
        }
      }
      s.colour = key;
      s.index = static_cast<uint8_t>(best);
    }
    indices[i] = s.index;
  }
}

}  // namespace quantbench
