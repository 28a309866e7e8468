#pragma once
// The private state behind a GFile handle.

#include <memory>
#include <string>
#include <vector>

#include "qelutil/graphics/readers/frame_decoder.h"
#include "qelutil/graphics/gfile.h"
#include "qelutil/input/input_sequence.h"
#include "qelutil/graphics/palette_builder.h"

namespace qel::graphics {

struct GFileState {
  struct Entry {
    std::string path;
    qel::graphics::DecoderInfo info;
    uint32_t firstInFile = 0;   // 0-based frame of the file where the entry starts
    uint32_t frames = 0;        // frames the entry gives
  };

  GFileSettings settings;
  uint32_t paletteMode = kGFileCopyPalette;
  std::string label;
  GFileProgress progress;

  std::vector<Entry> entries;
  std::vector<uint64_t> entryStart;       // first sequence index of each entry
  std::vector<uint32_t> map;              // delivered frame -> sequence index
  int subX = 0, subY = 0;

  std::unique_ptr<qel::graphics::FrameDecoder> decoder;
  size_t decoderEntry = SIZE_MAX;
  qel::graphics::DecodedFrame frame;             // the last decoded input frame
  int64_t frameIndex = -1;                // its sequence index
  std::vector<uint8_t> buffer;

  qel::graphics::PaletteLayout layout;
  std::unique_ptr<qel::graphics::PaletteMaker> runMaker;   // one palette for the run
  std::unique_ptr<qel::graphics::PaletteMaker> groupMaker; // the palette of the current group
  int64_t group = -1;
  bool haveFixed = false;                 // /&: every frame goes to this palette
  qel::graphics::Palette fixed{};
  qel::graphics::Palette lastInput{};
  bool haveLastInput = false;
  qel::graphics::Palette made{};                 // the palette made for the current frame
  qel::graphics::Palette delivered{};
  bool deliveredAny = false;
  std::vector<qel::graphics::Palette> replay;
  bool replaying = false;
  int pendingFirst = -1, pendingCount = 0;
};

}  // namespace qel::graphics
