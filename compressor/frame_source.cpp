/*
 * Hands out the input frames and their palettes to each pass, either from the reader or remapped
 * through scene palettes. On the run's first read, when the reader computes its own palettes, a
 * temporary 4x4 flic is opened. Each read then records the reader's palette there with blank
 * pixels, and stores the frame's palette range under its read index. Rewind closes that recording;
 * when the reader accepts it, later reads replay it and restore each frame's stored range.
 * StartPass makes the next Read report a palette change.
 */
#include "compressor/frame_source.h"

#include <cstring>

#include "compressor/scene_palettes.h"
#include "qelutil/console.h"
#include "qelutil/graphics/writers/qel_oflic.h"

namespace zanthc {

FrameSource::FrameSource(qel::graphics::GFile* reader, std::string tempFolder, int32_t frameCount)
    : reader_(reader),
      tempFolder_(std::move(tempFolder)),
      rangeFirsts_(static_cast<size_t>(frameCount), 0),
      rangeCounts_(static_cast<size_t>(frameCount), 255) {}

FrameSource::~FrameSource() {
  // An open recording is abandoned rather than closed, so it is not kept.
  if (recording_) qel::graphics::QelOFlicAbort(recording_);
}

void FrameSource::StartPass() { firstRead_ = true; }

void FrameSource::CloseRecording() {
  if (!recording_) return;
  const bool kept = qel::graphics::QelOFlicClose(recording_);
  recording_ = nullptr;
  // Without a readable recording the reader makes its palettes again; they
  // come out the same for the same frames.
  if (kept && qel::graphics::GFileReplayPalettes(reader_, recordingFile_.path().c_str())) replaying_ = true;
}

void FrameSource::UseScenePalettes(ScenePalettes* scenes, int32_t codedWidth) {
  scenes_ = scenes;
  mappedPitch_ = codedWidth;
  // One index byte per pixel, in codedWidth-byte rows, over the reader's whole buffer height.
  mapped_.assign(size_t(codedWidth) * static_cast<size_t>(reader_->bufferHeight), 0);
}

void FrameSource::Rewind() {
  qel::graphics::GFileReset(reader_);
  if (scenes_) scenes_->Restart();
  CloseRecording();
  // Restarting the index makes the replayed reads find the ranges stored for the same frames.
  index_ = 0;
}

bool FrameSource::Read(bool* paletteChanged) {
  if (firstOfRun_) {
    firstOfRun_ = false;
    if (reader_->computesPalette) {
      std::string name = qel::GetTempName(tempFolder_, "pal", qel::QelTimerRead());
      if (!name.empty()) {
        recordingFile_ = qel::TempFileGuard(name);
        recording_ = qel::graphics::QelOFlicCreate(name.c_str(), 4, 4, 100);
      }
    }
  }
  // A read past the frame count falls back to slot 0.
  const size_t slot = static_cast<size_t>(index_) < rangeFirsts_.size() ? static_cast<size_t>(index_) : 0;
  if (replaying_ && !rangeFirsts_.empty())
    qel::graphics::GFileSetPaletteRange(reader_, rangeFirsts_[slot], rangeCounts_[slot] + 1);
  if (!qel::graphics::GFileGet(reader_, nullptr, 0, 0, 100, 1.0, 0)) return false;
  uint8_t scenePalette[768];
  if (scenes_) scenes_->Map(reader_->framesRead - 1, reader_, mapped_.data(), mappedPitch_, scenePalette);
  const uint8_t* palette = scenes_ ? scenePalette : reader_->palette;
  if (recording_) {
    static const uint8_t kZeros[16] = {};
    // This records the reader's own palette, not the scene palette. When a write fails, the
    // recording is dropped, so Rewind replays nothing and the reader goes on computing its
    // palettes.
    if (!qel::graphics::QelOFlicPutNext(recording_, kZeros, reader_->palette, 4)) {
      qel::graphics::QelOFlicAbort(recording_);
      recording_ = nullptr;
    }
  }
  if (!replaying_ && !rangeFirsts_.empty()) {
    rangeFirsts_[slot] = static_cast<uint8_t>(reader_->paletteFirst);
    rangeCounts_[slot] = static_cast<uint8_t>(reader_->paletteCount - 1);
  }
  rangeFirst_ = scenes_ ? scenes_->rangeFirst() : reader_->paletteFirst;
  rangeCount_ = scenes_ ? scenes_->rangeCount() : reader_->paletteCount;
  if (rangeFirst_ < 0 || rangeFirst_ > 255) rangeFirst_ = 0;
  // For example, a first of 250 with a count of 10 would run past entry 255, so the count becomes
  // 6.
  if (rangeCount_ < 1 || rangeFirst_ + rangeCount_ > 256) rangeCount_ = 256 - rangeFirst_;
  ++index_;

  // The first read of a pass always reports a change, whatever the palette is.
  if (firstRead_) {
    firstRead_ = false;
    std::memset(palette_, 0, sizeof palette_);
    *paletteChanged = true;
  } else {
    *paletteChanged = std::memcmp(palette_, palette, sizeof palette_) != 0;
  }
  std::memcpy(palette_, palette, sizeof palette_);
  return true;
}

}  // namespace zanthc
