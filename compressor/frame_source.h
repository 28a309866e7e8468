#pragma once
// The frames of the input as both passes read them. When the reader makes
// its own palettes, the first pass records every frame's palette (a 4x4 flic
// in the output's folder) and later passes replay them, so that every pass
// sees the same pixels and palettes; the palette range of every frame is kept
// for the replay too.

#include <cstdint>
#include <string>
#include <vector>

#include "qelutil/graphics/gfile.h"
#include "qelutil/output_files.h"

namespace qel::graphics {
struct QelOFlic;
}

namespace zanthc {
class ScenePalettes;
}

namespace zanthc {

class FrameSource {
 public:
  // `frameCount` frames will be read per pass (the ring frame included);
  // `tempFolder` is where the palette recording goes.
  FrameSource(qel::graphics::GFile* reader, std::string tempFolder, int32_t frameCount);
  ~FrameSource();
  FrameSource(const FrameSource&) = delete;
  FrameSource& operator=(const FrameSource&) = delete;

  // The next read is the first of a pass: it counts as a palette change.
  void StartPass();
  // Back to the first input frame; an open recording is closed and replayed
  // from now on.
  void Rewind();
  // Reads the next frame. False when the reader fails (it has reported why).
  // `paletteChanged` tells whether the palette differs from the one before.
  bool Read(bool* paletteChanged);

  // Palettes per scene for a reader opened in true colour (--scene-palettes):
  // the frames come out mapped to them in `codedWidth`-byte rows. Not owned.
  void UseScenePalettes(ScenePalettes* scenes, int32_t codedWidth);

  qel::graphics::GFile* reader() const { return reader_; }
  // The frame's indices: the reader's rows, or the mapped rows with scene palettes.
  const uint8_t* pixels() const { return scenes_ ? mapped_.data() : reader_->pixels; }
  const uint8_t* palette() const { return palette_; }
  int32_t rangeFirst() const { return rangeFirst_; }
  int32_t rangeCount() const { return rangeCount_; }

 private:
  void CloseRecording();

  qel::graphics::GFile* reader_;
  std::string tempFolder_;
  std::vector<uint8_t> rangeFirsts_, rangeCounts_;
  int32_t index_ = 0;
  bool firstRead_ = true;
  bool firstOfRun_ = true;
  bool replaying_ = false;
  qel::graphics::QelOFlic* recording_ = nullptr;
  qel::TempFileGuard recordingFile_;
  uint8_t palette_[768] = {};
  int32_t rangeFirst_ = 0, rangeCount_ = 256;
  ScenePalettes* scenes_ = nullptr;
  int32_t mappedPitch_ = 0;
  std::vector<uint8_t> mapped_;
};

}  // namespace zanthc
