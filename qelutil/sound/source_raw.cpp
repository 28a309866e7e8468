/*
 * Reads headerless PCM from a ByteSource, whose layout the caller gives as a type from 1 to 4 and
 * a rate, after skipping a given number of leading bytes. OpenRawSource checks these values and
 * builds a RawSource. Each NextPiece call on that source appends the next stretch of whole sample
 * frames and advances position_.
 */
#include <algorithm>

#include "qelutil/sound/pcm_source.h"

namespace qel::sound {
namespace {

class RawSource final : public PcmSource {
 public:
  RawSource(std::unique_ptr<ByteSource> bytes, uint64_t position, const SoundFormat& format)
      : bytes_(std::move(bytes)), position_(position) {
    format_ = format;
    kindName_ = "Raw sound";
  }

 protected:
  bool NextPiece(std::vector<uint8_t>& pcm) override {
    const uint64_t left = bytes_->size() - position_;
    // Only whole frames are read, so a trailing partial frame is never read. For example, with a
    // block of 4 bytes and 10 bytes left, 8 are read.
    const uint64_t whole = left / format_.blockAlign() * format_.blockAlign();
    if (whole == 0) return false;
    // Each piece holds at most 64 KiB rounded down to whole blocks; with 4-byte blocks that is
    // exactly 65536.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(whole, 65536 / format_.blockAlign() * format_.blockAlign()));
    const size_t base = pcm.size();
    pcm.resize(base + n);
    if (!bytes_->ReadAt(position_, pcm.data() + base, n)) {
      error_ = "The sound data could not be read.";
      return false;
    }
    position_ += n;
    return true;
  }

 private:
  std::unique_ptr<ByteSource> bytes_;
  uint64_t position_;
};

}  // namespace

SourceResult OpenRawSource(std::unique_ptr<ByteSource> bytes, uint32_t type, uint32_t rate, uint64_t skip) {
  using platform::ReadStatus;
  if (type < 1 || type > 4) {
    return ReadStatus::Unsupported(
        "The forced input type must be 1 to 4 (/Y1 8-bit mono, /Y2 8-bit stereo, /Y3 16-bit mono, /Y4 16-bit stereo).");
  }
  if (rate == 0 || rate > 0xFFFFFF) {
    return ReadStatus::Unsupported("A forced input type needs its data rate (/D#, 1 to 16777215).");
  }
  // A skip equal to the file size is allowed; the source then yields nothing.
  if (skip > bytes->size()) return ReadStatus::Truncated("The bytes to skip (/K) lie beyond the end of the file.");
  SoundFormat f;
  f.rate = rate;
  // Type 1 gives 8-bit mono, 2 gives 8-bit stereo, 3 gives 16-bit mono and 4 gives 16-bit stereo.
  f.bits = type <= 2 ? 8 : 16;
  f.channels = type % 2 == 1 ? 1 : 2;
  return SourceResult(std::make_unique<RawSource>(std::move(bytes), skip, f));
}

}  // namespace qel::sound
