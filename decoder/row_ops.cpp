// The row primitives for bitmaps; the keyed and masked copies run through the
// chosen row kernels.

#include "decoder/row_ops.h"

#include <cstring>

#include "decoder/blit_kernels.h"

namespace {

// Pointer steps of a row plus its skip, as signed byte offsets.
ptrdiff_t Step(uint32_t width, ptrdiff_t skip) { return static_cast<ptrdiff_t>(width) + skip; }

}  // namespace

void ZanthCopyRect(uint8_t* dest, ptrdiff_t destSkip, const uint8_t* source, ptrdiff_t sourceSkip, uint32_t width,
                   uint32_t height) {
  // memmove allows the exact overlap source == dest. Each pointer moves by width plus skip; for a
  // bottom-up picture of width 320 and pitch -320, the skip is -640 and each row steps back 320
  // bytes.
  for (uint32_t y = 0; y < height; ++y, dest += Step(width, destSkip), source += Step(width, sourceSkip))
    std::memmove(dest, source, width);
}

void ZanthCopyKeyed(uint8_t* dest, ptrdiff_t destSkip, const uint8_t* source, ptrdiff_t sourceSkip, uint32_t width,
                    uint32_t height, uint8_t key) {
  // The kernel is fetched once, so every row uses the same one.
  const auto keyed = zanth::ChosenBlitKernels().keyed;
  for (uint32_t y = 0; y < height; ++y, dest += Step(width, destSkip), source += Step(width, sourceSkip))
    keyed(dest, source, width, key);
}

void ZanthCopyKeyedOver(uint8_t* dest, ptrdiff_t destSkip, const uint8_t* source, ptrdiff_t sourceSkip,
                        uint32_t width, uint32_t height, uint8_t key, const uint8_t* background) {
  const auto keyedOver = zanth::ChosenBlitKernels().keyedOver;
  for (uint32_t y = 0; y < height; ++y) {
    keyedOver(dest, source, background, width, key);
    dest += Step(width, destSkip);
    source += Step(width, sourceSkip);
    // The background shares the source's layout, so it steps by sourceSkip as well.
    background += Step(width, sourceSkip);
  }
}

void ZanthCopyMasked(uint8_t* dest, ptrdiff_t destSkip, const uint8_t* source, ptrdiff_t sourceSkip, uint32_t width,
                     uint32_t height, uint8_t key, const uint8_t* mask) {
  const auto masked = zanth::ChosenBlitKernels().masked;
  for (uint32_t y = 0; y < height; ++y) {
    masked(dest, source, mask, width, key);
    dest += Step(width, destSkip);
    source += Step(width, sourceSkip);
    // The mask steps by sourceSkip, like the source.
    mask += Step(width, sourceSkip);
  }
}

void ZanthReplaceByte(uint8_t* buffer, size_t count, uint8_t from, uint8_t to) {
  for (size_t i = 0; i < count; ++i)
    if (buffer[i] == from) buffer[i] = to;
}

uint32_t ZanthDarkestEntry(const uint8_t palette[256][3]) {
  // bestMax starts above any component, so entry 0 always wins the first comparison.
  uint32_t best = 0, bestMax = 256, bestSum = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t r = palette[i][0], g = palette[i][1], b = palette[i][2];
    const uint32_t high = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const uint32_t sum = r + g + b;
    // The strict comparisons keep the earlier index when both the maximum and the sum tie.
    // Example: (10,0,0) at 0 and (5,5,5) at 1 give index 1, since 5 < 10.
    if (high < bestMax || (high == bestMax && sum < bestSum)) {
      best = i;
      bestMax = high;
      bestSum = sum;
    }
    if (high == 0) break;  // pure black: nothing is darker
  }
  return best;
}

uint32_t ZanthBrightestEntry(const uint8_t palette[256][3]) {
  uint32_t best = 0, bestMin = 0, bestSum = 0;
  // found makes entry 0 the first candidate, whatever its components.
  bool found = false;
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t r = palette[i][0], g = palette[i][1], b = palette[i][2];
    const uint32_t low = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const uint32_t sum = r + g + b;
    // The >= on the sum lets a later entry with an equal minimum and sum replace the earlier one.
    // Example: (200,200,200) at both 3 and 7 gives 7.
    if (!found || low > bestMin || (low == bestMin && sum >= bestSum)) {
      best = i;
      bestMin = low;
      bestSum = sum;
      found = true;
    }
  }
  return best;
}
