/*
 * Read first hands out floats that are already converted. When those run out it asks NextPiece for
 * more bytes and converts only whole sample frames. Bytes of a split frame stay in piece_ so that
 * the next piece is appended to them.
 */
#include "qelutil/sound/pcm_source.h"

#include <algorithm>
#include <cstring>

namespace qel::sound {

size_t PcmSource::Read(float* out, size_t frames) {
  const size_t channels = format_.channels;
  size_t done = 0;
  while (done < frames) {
    if (pendingAt_ == pending_.size()) {
      // Once the end is seen, NextPiece is never called again.
      if (ended_) break;
      pending_.clear();
      pendingAt_ = 0;
      // A piece may end inside a sample frame; its bytes wait for the next.
      if (!NextPiece(piece_)) {
        ended_ = true;
        break;
      }
      // Rounds down to whole frames: with blockAlign 4, a 10-byte piece converts 8 bytes and keeps
      // 2.
      const size_t whole = piece_.size() / format_.blockAlign() * format_.blockAlign();
      PcmToFloat(piece_.data(), whole, format_, pending_);
      piece_.erase(piece_.begin(), piece_.begin() + static_cast<std::ptrdiff_t>(whole));
      continue;
    }
    const size_t available = (pending_.size() - pendingAt_) / channels;
    const size_t take = std::min(available, frames - done);
    std::memcpy(out + done * channels, pending_.data() + pendingAt_, take * channels * sizeof(float));
    pendingAt_ += take * channels;
    done += take;
  }
  return done;
}

}  // namespace qel::sound
