#pragma once
// A sound source whose data comes in pieces of PCM bytes (raw files, frame
// chunks, AVI chunks): subclasses hand out the next piece, this class turns
// pieces into floats and serves any number of frames per read.

#include <vector>

#include "qelutil/sound/sound_source.h"

namespace qel::sound {

class PcmSource : public SoundSource {
 public:
  size_t Read(float* out, size_t frames) override;

 protected:
  // Appends the next piece of PCM to `pcm`; false at
  // the end of the sound or on an error (then error_ is set).
  virtual bool NextPiece(std::vector<uint8_t>& pcm) = 0;

 private:
  std::vector<uint8_t> piece_;  // bytes of a sample frame split between pieces, then the piece
  std::vector<float> pending_;
  size_t pendingAt_ = 0;  // floats of pending_ already delivered
  bool ended_ = false;
};

}  // namespace qel::sound
