/*
 * Holds the script-visible screen palette and moves it onto the display surface, either at once or
 * through timed fades. CopyToScreenPalette merges a palette into ScreenPalette and skips locked
 * entries. SetScreenPalette packs ScreenPalette into the surface's 0xRRGGBB colours and the
 * blitter, and ShowScreenPalette flushes and presents. ApplyStep runs these three in that order
 * for each fade step. Fades pace their steps against deadlines while pumping window messages and
 * sound, and bump PaletteGeneration, which the pointer code checks before reusing its arrow
 * colours.
 */
#include "display/palette.h"

#include <algorithm>
#include <cstring>

#include "decoder/blitter.h"
#include "decoder/clock.h"
#include "decoder/row_ops.h"
#include "decoder/zanth.h"
#include "display/surface.h"
#include "display/window.h"

namespace zanth {

uint8_t ScreenPalette[768] = {};
uint8_t PaletteLock[256] = {};
int32_t FadeSpeed = 15;
uint32_t PaletteGeneration = 0;

void ResetPaletteState() {
  std::memset(ScreenPalette, 0, sizeof ScreenPalette);
  std::memset(PaletteLock, 0, sizeof PaletteLock);
  FadeSpeed = 15;
  PaletteGeneration = 0;
}

void CopyToScreenPalette(const uint8_t* palette768) {
  for (int i = 0; i < 256; ++i) {
    // Locked entries keep their values through every fade step too.
    if (PaletteLock[i]) continue;
    std::memcpy(ScreenPalette + 3 * i, palette768 + 3 * i, 3);
  }
}

void SetScreenPalette(DisplaySurface* s, const uint8_t* palette768) {
  if (!s) return;
  // shown is set even when a surface under 256 colours takes no palette.
  s->shown = 1;
  if (s->paletteSize < 256) return;
  // Only entries from firstFree to freeEnd - 1 are written; entries from freeEnd up are compared
  // against but never changed.
  for (uint32_t i = s->firstFree; i < s->freeEnd; ++i) {
    uint32_t r = palette768[3 * i], g = palette768[3 * i + 1], b = palette768[3 * i + 2];
    // A colour equal to a reserved upper entry is nudged, so that the two stay
    // distinct entries of the hardware palette (only with reserved colours).
    for (uint32_t k = s->freeEnd; k < 256; ++k) {
      // Only red is nudged: r = 7 (low bits 3) becomes 6, r = 4 becomes 5.
      if (s->colours[k] == ((r << 16) | (g << 8) | b)) r = (r & 3) == 3 ? r - 1 : r + 1;
    }
    s->colours[i] = (r << 16) | (g << 8) | b;
  }
  // repaintAll makes the next FlushRect send the whole surface.
  if (s->desktopColours > 256) s->repaintAll = 1;
  if (s->blitter) ZanthBlitterPalette(s->blitter, s->colours, kZanthPaletteBgr | kZanthPaletteQuad);
}

void ShowScreenPalette() {
  if (!Screen) return;
  FlushAll(Screen);
  PresentScreen();
}

namespace {

void ApplyStep(const uint8_t* working) {
  CopyToScreenPalette(working);
  SetScreenPalette(Screen, ScreenPalette);
  ShowScreenPalette();
}

// Waits until the clock reaches `deadline`, keeping the window alive.
void WaitUntil(uint32_t deadline) {
  for (;;) {
    PumpWindowMessages();
    ZanthSoundService();
    // The signed difference keeps the test correct when the millisecond counter wraps.
    if (int32_t(ZanthMilliseconds() - deadline) >= 0) return;
    SleepBriefly();
  }
}

}  // namespace

void FadeIn(const uint8_t* palette768) {
  uint8_t target[768];
  std::memcpy(target, palette768, 768);  // the source may be ScreenPalette itself
  // Deadlines advance from this start time, so time spent drawing a step does not add up over the
  // fade.
  uint32_t t = ZanthMilliseconds();
  uint8_t working[768];
  // s runs 63, 59, ..., 3; e.g. a target component of 40 stays 0 until s = 39, then gives 1, and
  // reaches 37 at s = 3 before the final step.
  for (int s = 63; s >= 3; s -= 4) {
    for (int i = 0; i < 768; ++i) working[i] = target[i] > s ? uint8_t(target[i] - s) : 0;
    ApplyStep(working);
    t += uint32_t(FadeSpeed);
    WaitUntil(t);
  }
  ApplyStep(target);
  ++PaletteGeneration;
}

void FadeOutScreen() {
  uint8_t working[768];
  std::memcpy(working, ScreenPalette, 768);
  uint32_t t = ZanthMilliseconds();
  for (int step = 0; step < 16; ++step) {
    // After 16 steps of 4, every component that started at 64 or less is 0.
    for (uint8_t& c : working) c = c < 4 ? 0 : uint8_t(c - 4);
    ApplyStep(working);
    t += uint32_t(FadeSpeed);
    WaitUntil(t);
  }
  ++PaletteGeneration;
}

uint8_t DarkestEntry(const uint8_t* p) {
  // The 768 bytes are viewed as 256 triples; the result is an entry index.
  return uint8_t(ZanthDarkestEntry(reinterpret_cast<const uint8_t(*)[3]>(p)));
}

uint8_t BrightestEntry(const uint8_t* p) {
  return uint8_t(ZanthBrightestEntry(reinterpret_cast<const uint8_t(*)[3]>(p)));
}

void DefaultPalette(uint8_t* p) {
  // Entry v is grey v, 64 + v is red v, 128 + v green v, 192 + v blue v; e.g. entry 130 is (0, 2,
  // 0).
  for (int v = 0; v < 64; ++v) {
    const uint8_t c = uint8_t(v);
    uint8_t* grey = p + 3 * v;
    grey[0] = grey[1] = grey[2] = c;
    uint8_t* red = p + 3 * (64 + v);
    red[0] = c, red[1] = 0, red[2] = 0;
    uint8_t* green = p + 3 * (128 + v);
    green[0] = 0, green[1] = c, green[2] = 0;
    uint8_t* blue = p + 3 * (192 + v);
    blue[0] = 0, blue[1] = 0, blue[2] = c;
  }
}

}  // namespace zanth
