#pragma once
// Palettes for true-colour input that serve the video (--scene-palettes):
// the frames are cut into scenes where the picture changes at once, each
// scene gets one palette made with libimagequant from all its frames, and
// every frame is mapped to its scene's palette so that pixels whose colour
// did not change keep the index they had in the frame before (dithering
// included), which lets the encoder skip the blocks that stood still.
//
// The mapping of a frame depends only on the frames read since the last
// Restart, so every pass that reads the frames in the same order gets the
// same pixels.

#include <array>
#include <cstdint>
#include <vector>

#include "qelutil/graphics/gfile.h"
#include "qelutil/graphics/palette_builder.h"

namespace zanthc {

class ScenePalettes {
 public:
  // Reads every frame of `reader` (opened in true colour) once to find the
  // scenes and make their palettes; the reader is reset afterwards.
  // `settings` give the palette's size and place (/Q /I /$ /D), the new
  // palette at least every /U frames, and the halftone rule (/T: 0 and 1
  // dither, 2 maps to the nearest colour). False when reading fails or
  // stops (reported by the reader) or no palette can be made.
  bool Analyse(qel::graphics::GFile* reader, const qel::graphics::GFileSettings& settings);

  int32_t sceneCount() const { return static_cast<int32_t>(palettes_.size()); }
  int32_t SceneOf(int32_t frame) const;
  int32_t rangeFirst() const { return layout_.first; }
  int32_t rangeCount() const { return layout_.count; }

  // The next frame after a restart has no frame before it.
  void Restart() { havePrevious_ = false; }
  // Maps input frame `frame` (the reader's RGB rows) to indices, `width` x
  // `height` pixels into rows of `pitch` bytes; `palette` receives the
  // scene's 768-byte palette.
  void Map(int32_t frame, const qel::graphics::GFile* reader, uint8_t* indices, int32_t pitch, uint8_t* palette);

 private:
  uint8_t Nearest(int r, int g, int b);

  qel::graphics::PaletteLayout layout_;
  bool dither_ = true;
  std::vector<int32_t> sceneStart_;  // first frame of each scene
  std::vector<qel::graphics::Palette> palettes_;
  int32_t cachedScene_ = -1;
  std::vector<int16_t> nearest_;     // per 24-bit colour: the nearest entry, -1 not known yet
  bool havePrevious_ = false;
  int32_t previousScene_ = -1;
  std::vector<uint8_t> previousRgb_, previousIndices_;
};

}  // namespace zanthc
