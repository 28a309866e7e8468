#pragma once
// What the two passes of one run share (private to the compressor).

#include <cstdint>
#include <string>
#include <vector>

#include "compressor/bit_model.h"
#include "compressor/block_analysis.h"
#include "compressor/frame_source.h"
#include "compressor/hint_file.h"
#include "compressor/runs.h"
#include "compressor/zanthc.h"
#include "qelutil/graphics/ogfile.h"
#include "qelutil/qel_file.h"
#include "qelutil/text_format.h"

namespace zanthc {

struct RunState {
  const Settings* settings = nullptr;
  const Hooks* hooks = nullptr;
  qel::graphics::GFile* reader = nullptr;
  FrameSource* source = nullptr;
  FrameLayout layout;
  uint32_t duration10us = 0;     // frame duration D
  int32_t frameCount = 0;        // frames of the run, the ring frame included
  int32_t firstFrameNumber = 1;  // the number messages and hints give frame 0
  uint64_t originalSize = 0;
  int32_t regularRate = 0;       // /N and /K as the threshold choice takes them
  int32_t keyRate = 0;
  uint32_t autoKeyBlocks = 0;
  uint32_t soundEstimate = 0;    // sound bytes per frame, taken from each frame's budget
  FrameHints hints;
  int32_t lastKeyFrame = 0;
  int32_t keyEvery = kNoForcedKeyFrames;  // /J, or the spacing --seekable asks for
  // --seekable: the frames the first pass coded as key frames (every block
  // coded), which the second pass makes restart points.
  std::vector<uint8_t> codedKey;

  qel::graphics::OGFile* writer = nullptr;  // other-format output
  qel::QelFile* runStream = nullptr;
  std::string outputName;        // the Zanther output, as messages name it
  std::string runStreamName;     // the run stream's temporary file
  Encoders encoders;
  // --rdo: the bit costs of the block choice; a rehearsal pass only trains them.
  BitModel* bitModel = nullptr;
  bool rehearsal = false;

  // The key-frame rule of frame d: true for a key frame (which becomes the
  // last key frame); `rate` receives the frame's rate setting.
  // With --seekable, frame 0 is always a key frame.
  bool KeyRule(int32_t d, int32_t* rate) {
    const bool key = hints.keyFrame[static_cast<size_t>(d)] != 0 ||
                     static_cast<uint32_t>(d - lastKeyFrame) >= static_cast<uint32_t>(keyEvery) ||
                     (d == 0 && settings->seekable);
    if (key) lastKeyFrame = d;
    const int32_t override = hints.rateOverride[static_cast<size_t>(d)];
    *rate = override != -1 ? override : key ? keyRate : regularRate;
    return key;
  }
};

// The key-frame spacing of --seekable without /J: the most frames that fit
// in 2 seconds (at least 1). An untimed film counts at the 10 frames a second
// that untimed inputs are shown at.
inline int32_t SeekableKeySpacing(uint32_t duration10us) {
  constexpr uint32_t kTwoSeconds10us = 200000;
  const uint32_t d = duration10us ? duration10us : 10000;
  return d >= kTwoSeconds10us ? 1 : static_cast<int32_t>(kTwoSeconds10us / d);
}

inline constexpr const char* kDiskFullMessage = "Error writing to disk - probably out of disk space.";

// The message for a write to `file` that failed: the text above, the file's
// name and the system's reason (an errno value, 0 when unknown).
inline std::string DiskFullText(const std::string& name, int errorNumber) {
  return qel::FileErrorText(kDiskFullMessage, name, errorNumber);
}

// The first pass: analyses and decides every frame; writes the run stream
// and counts the symbols (Zanther output) or writes the frames as the decoder
// shows them (other formats). False when stopped or failed (reported).
bool FirstPass(RunState& run);

// The second pass: writes the Zanther file to `output`; `sound` is the sound
// writer or null. False when stopped or failed (reported).
bool SecondPass(RunState& run, qel::QelFile* output, qel::sound::CSFile* sound);

}  // namespace zanthc
