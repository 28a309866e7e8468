#pragma once
// Making palettes for true-colour pictures (with libimagequant) and mapping
// pictures to a given palette, with or without error-diffusion dithering.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qel::graphics {

using Palette = std::array<uint8_t, 768>;

// The twenty colours a Windows palette keeps at entries 0-9 and 246-255.
const Palette& SystemColours();

// Where the entries of a made palette go.
struct PaletteLayout {
  int first = 0;        // first index the pictures use
  int count = 256;      // entries they use
  bool system = false;  // entries 0-9 and 246-255 hold the system colours
};
PaletteLayout ChoosePaletteLayout(int colours, int start, int reserve, bool system);

// A palette made from the colours of one or more pictures.
class PaletteMaker {
 public:
  PaletteMaker(int colours, bool dither);
  ~PaletteMaker();
  // Adds the colours of an RGB picture (w*h*3 bytes).
  void Add(const uint8_t* rgb, int width, int height);
  // Makes the palette; false when nothing was added or the library failed.
  bool Make();
  // The made entries (at most `colours`), as RGB.
  const std::vector<uint8_t>& entries() const { return entries_; }
  // Maps an RGB picture to the made entries (indices 0..entries-1).
  bool Remap(const uint8_t* rgb, int width, int height, uint8_t* indices);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<uint8_t> entries_;
};

// Maps an RGB picture to entries [first, first+count) of `palette` (nearest
// colour, Floyd-Steinberg diffusion when `dither`).
void RemapToPalette(const uint8_t* rgb, int width, int height, const Palette& palette, int first, int count, bool dither,
                    uint8_t* indices);

}  // namespace qel::graphics
