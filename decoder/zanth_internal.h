#pragma once
// The library's side of a Zanth handle, shared by the files that implement
// the public operations.

#include <cstdint>
#include <memory>

#include "decoder/big_tree.h"
#include "decoder/dirty_rects.h"
#include "decoder/frame_record.h"
#include "decoder/frame_stream.h"
#include "decoder/picture_state.h"
#include "decoder/seek_index.h"
#include "decoder/sound_position.h"
#include "decoder/sound_track.h"
#include "decoder/video_decode.h"
#include "decoder/zanth.h"
#include "decoder/zanth_seek.h"

namespace zanth {

// Limits on what a file may ask for, checked before anything is allocated.
constexpr uint32_t kMaxDimension = 16384;
constexpr uint64_t kMaxPixels = uint64_t{8192} * 8192;
constexpr uint32_t kMaxFrames = 1u << 26;

struct OutputState {
  bool present = false;
  VideoTarget target;
  uint32_t flags = 0;
  uint16_t colours[256] = {};
};

}  // namespace zanth

struct ZanthPrivate {
  zanth::FileInput file;
  zanth::FrameStream frames;
  uint32_t recordCount = 0;          // frameCount + ring frame
  uint64_t* recordOffsets = nullptr;  // recordCount + 1 offsets from record 0
  uint8_t* recordTypes = nullptr;
  uint32_t* recordSizes = nullptr;    // as in the file, flag bits included
  uint64_t frameDataOffset = 0;
  bool ringFrame = false;

  zanth::VideoTrees trees;
  zanth::VideoFormat format;
  zanth::YMode yMode = zanth::YMode::kNone;
  uint32_t storedHeight = 0;
  uint8_t* changedMap = nullptr;
  zanth::OutputState output;
  const zanth::VideoDecoderTable* decoders = nullptr;  // chosen per frame by ZanthMMXMode's setting

  // The prepared frame.
  const uint8_t* record = nullptr;
  uint32_t recordSize = 0;
  zanth::FrameChunks chunks;
  int32_t paletteFrame = -1;
  bool paletteApplied = false;

  zanth::DirtyRects dirty;

  // Timing.
  bool frameDue = false;
  bool nextFrameTimeSet = false;
  int64_t nextFrameTime = 0;         // 10-us units
  uint32_t period = 0;
  uint32_t periodBeforeOverride = 0;
  bool decodedOnce = false;

  zanth::SoundTracks tracks;
  bool waitingForSound = false;
  // When the last frame timed by the master track became due (10-us units):
  // once the master's sound is used up, later frames follow it at the period.
  bool soundDueSet = false;
  int64_t soundDueTime = 0;
  bool soundPaused = false;
  uint32_t pausedFrame = 0;

  uint64_t memoryBytes = 0;

  // Exact seeking: the checkpoints and their pass (made at the first use),
  // the picture a seek decodes into, where the sound stands.
  std::unique_ptr<zanth::SeekIndex> index;
  size_t checkpointBudget = kZanthDefaultCheckpointBudget;
  zanth::PictureState seekState;
  zanth::SoundPositioner soundPosition;
  uint32_t lap = 1;
  bool fullRedraw = false;       // the next decode reports every block as changed
  bool soundRefilled = false;    // a seek while paused queued the sound anew

  // Salvage: frames that cannot be played are left out of the tables.
  bool salvage = false;
  ZanthDamageReport damage;
};

namespace zanth {

// Prepares the frame `z->currentFrame` names (loading its record, locating
// its chunks, applying its palette); used by open, advance and seek.
void PrepareCurrentFrame(Zanth* z);

// The video decoders ZanthMMXMode's setting chooses.
const VideoDecoderTable& ChosenDecoders();

// Puts the handle into its read-error state with a debug message.
void EnterErrorState(Zanth* z, uint32_t error, const char* message);

// Salvage: record `k` (playable numbering) is damaged for `why`. The film
// resumes at the next restart point or ends before it; the tables, the
// header's frame count, the index and the report follow. A current frame at
// or beyond the cut moves with it and is prepared again.
void CutDamagedFrame(Zanth* z, uint32_t k, const char* why);

// Rebuilds the 16-bit colour table from the palette.
void BuildColourTable(Zanth* z);

// Adds to the handle's memory figures.
void AccountMemory(Zanth* z, int64_t bytes);

}  // namespace zanth
