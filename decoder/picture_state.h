#pragma once
// A decoded picture in the file's own geometry (width x stored height, one
// palette index a pixel) with the palette that goes with it: what the index
// pass and the exact seek decode into, apart from the caller's output.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder/zanth.h"

namespace zanth {

struct PictureState {
  std::vector<uint8_t> pixels;
  uint8_t palette[256][3] = {};

  bool SameAs(const PictureState& other) const;
};

enum class StepResult { kOk, kShortRead, kDamaged };

// Scratch that decoding a record needs: a copy of a streamed record and a
// changed-block map.
struct StepScratch {
  std::vector<uint8_t> record;
  std::vector<uint8_t> map;
};

// Decodes record `k` onto `state` as playback would: for frame 0 the palette
// is cleared first; then the palette chunk, then the video. `state.pixels`
// must hold width x stored height bytes. kDamaged when the record's chunks do
// not fit it or its palette or video data does not decode.
StepResult DecodeRecordOnto(Zanth* z, uint32_t k, PictureState& state, StepScratch& scratch);

// Writes `pixels` (width x stored height) into the handle's output as
// decoding every block there would (Y modes, bottom-up buffers, 16-bit
// colours from the current palette, blocks outside the buffer left out).
void PresentPicture(Zanth* z, const uint8_t* pixels);

}  // namespace zanth
