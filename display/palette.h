#pragma once
// The screen palette, its lock table, fades and colour searches.
//
// All palettes here are 256 entries of red, green, blue (8 bits each, 768
// bytes). ScreenPalette is what scripts see; SetScreenPalette gives a palette
// to the surface (its shown colours) and makes the next flush redraw
// everything, since on a true-colour screen every pixel's look changes.

#include <cstdint>

namespace zanth {

struct DisplaySurface;

using Palette768 = uint8_t[768];

extern uint8_t ScreenPalette[768];
extern uint8_t PaletteLock[256];   // 1 = entry kept by whole-palette copies
extern int32_t FadeSpeed;          // ms per fade step (15 at start)
extern uint32_t PaletteGeneration; // + 1 whenever the screen gets a new palette

// Copies every entry whose lock byte is 0 into ScreenPalette.
void CopyToScreenPalette(const uint8_t* palette768);

// Makes the colours the surface's palette (nothing for a null surface); the
// next flush redraws the whole surface.
void SetScreenPalette(DisplaySurface* surface, const uint8_t* palette768);

// Shows the surface with its current palette (a whole-surface flush and present).
void ShowScreenPalette();

// Fades in: 16 steps from target - 63 per component (floored at 0) up to the
// target, FadeSpeed ms apart, pumping messages while waiting; then the target
// itself. PaletteGeneration + 1. Nothing without a surface.
void FadeIn(const uint8_t* palette768);

// Fades ScreenPalette out by 16 steps of 4 per component, FadeSpeed ms apart,
// pumping messages; PaletteGeneration + 1.
void FadeOutScreen();

// Colour searches over a 768-byte palette. Darkest: smallest largest
// component, then smallest sum, then lowest index (pure black ends the
// search). Brightest: largest smallest component, then largest sum, then
// highest index.
uint8_t DarkestEntry(const uint8_t* palette768);
uint8_t BrightestEntry(const uint8_t* palette768);

// The palette SCREENGRAPHICS loads: four ramps of 64 (grey, red, green, blue),
// values 0..63.
void DefaultPalette(uint8_t* palette768);

// Clears ScreenPalette, the locks, FadeSpeed and PaletteGeneration (program start).
void ResetPaletteState();

}  // namespace zanth
