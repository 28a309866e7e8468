#pragma once
// What a multimedia device plays: the small interface between the command
// interpreter and the kinds of media (a sound file, a MIDI tune, the tracks
// of a disc). Positions are sample frames from the media's start.
//
// Read and Seek run with the device's output lock held, on the output's
// thread or the interpreter's; Prepare runs on the interpreter's thread only
// (it may read files through the script's file layer, which belongs to that
// thread).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/read_status.h"

namespace platform {
class PcmOutput;
}

namespace zanth {

class MciMedia {
 public:
  virtual ~MciMedia() = default;

  virtual uint32_t SampleRate() const = 0;
  virtual int Channels() const = 0;  // 1 or 2
  virtual uint64_t LengthFrames() const = 0;
  // The first frame of each track, track 1 first; a file is one track.
  virtual std::vector<uint64_t> TrackStarts() const { return {0}; }
  // What "info ... product" answers.
  virtual std::string Product() const = 0;

  // Moves the read position (at most to the end).
  virtual void Seek(uint64_t frame) = 0;
  // Up to `frames` interleaved frames from the read position; fewer only at
  // the end, or while Waiting.
  virtual size_t Read(int16_t* out, size_t frames) = 0;
  // True while the media cannot give what comes next yet (a track still to
  // be loaded); playing then holds its place.
  virtual bool Waiting() const { return false; }

  // Work ahead of playing from `position` to `playTo` (loading what will be
  // needed, dropping what will not). `output` (may be null) is the lock to
  // take around changes the reader sees.
  virtual void Prepare(uint64_t /*position*/, uint64_t /*playTo*/, platform::PcmOutput* /*output*/) {}
};

// A sound file the device plays (waveaudio): any file libsndfile reads, mono
// or stereo. A failure with our own text when it cannot be played.
platform::ReadResult<std::unique_ptr<MciMedia>> OpenWaveMedia(const std::string& name);

// A MIDI file rendered with FluidSynth (sequencer).
platform::ReadResult<std::unique_ptr<MciMedia>> OpenSequencerMedia(const std::string& name);

// The disc in the folder `folder` names (cdaudio); null (and ok) when the
// folder holds no tracks (no disc).
platform::ReadResult<std::unique_ptr<MciMedia>> OpenCdMedia(const std::string& folder);

}  // namespace zanth
