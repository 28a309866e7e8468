#include <algorithm>
#include <cstring>

#include "decoder/frame_record.h"
#include "decoder/sound_dpcm.h"
#include "decoder/sound_track.h"
#include "decoder/transform_audio.h"
#include "decoder/zanth.h"
#include "qelutil/sound/pcm_source.h"

namespace qel::sound {

using namespace ::zanth;
namespace {

constexpr uint32_t kCompressed = 1u << 31;
constexpr uint32_t kTransform = 1u << 27;
constexpr uint32_t kTransformVariant = 1u << 26;
constexpr uint32_t kMaxRecordBytes = 64u << 20;   // larger frame records are refused
constexpr uint32_t kMaxDecodedBytes = 16u << 20;  // and so are larger chunks

// The sound of one track of a Zanther file, frame by frame, decoded with the
// decoder's own chunk decoders.
class ZantherSource final : public PcmSource {
 public:
  ZantherSource(std::unique_ptr<ByteSource> bytes, const ZanthHeader& header, int track, uint32_t records,
                uint64_t tablesAt, uint64_t firstRecord)
      : bytes_(std::move(bytes)), track_(track), records_(records), sizesAt_(tablesAt),
        typesAt_(tablesAt + 4ull * records), recordAt_(firstRecord) {
    descriptor_ = header.trackFormat[track];
    format_.rate = descriptor_ & 0xFFFFFF;
    format_.channels = (descriptor_ & (1u << 28)) ? 2 : 1;
    const bool transform = (descriptor_ & kCompressed) && (descriptor_ & (kTransform | kTransformVariant));
    format_.bits = transform || (descriptor_ & (1u << 29)) ? 16 : 8;
    kindName_ = "Zanther";
    if (transform) {
      decoder_ = TransformDecoderCreate(format_.rate, format_.channels,
                                        (descriptor_ & kTransformVariant) ? TransformVariant::kCosine
                                                                          : TransformVariant::kFourier);
    }
    // A ring frame carries the sound that leads from the end back into the
    // start; the track itself is as long as the frames before it. The
    // frame rate tells how long that is; without it all chunks count.
    const int64_t rate = header.frameRate;
    const uint64_t period = rate < 0 ? static_cast<uint64_t>(-rate) : static_cast<uint64_t>(rate) * 100;
    if ((header.headerFlags & 1) && period != 0) {
      limit_ = uint64_t{header.frameCount} * period * format_.bytesPerSecond() / 100000 / format_.blockAlign() *
               format_.blockAlign();
    }
  }
  ~ZantherSource() override { TransformDecoderFree(decoder_); }
  bool usable() const { return decoder_ != nullptr || !((descriptor_ & kCompressed) && (descriptor_ & (kTransform | kTransformVariant))); }

 protected:
  bool NextPiece(std::vector<uint8_t>& pcm) override {
    while (frame_ < records_) {
      if (delivered_ >= limit_) return false;
      uint8_t sizeBytes[4], type = 0;
      if (!bytes_->ReadAt(sizesAt_ + 4ull * frame_, sizeBytes, 4) || !bytes_->ReadAt(typesAt_ + frame_, &type, 1)) {
        return Fail("The file ends inside its frame tables.");
      }
      uint32_t size = 0;
      std::memcpy(&size, sizeBytes, 4);
      size &= 0xFFFFFFFCu;
      const uint64_t at = recordAt_;
      recordAt_ += size;
      ++frame_;
      if (!(type & (2u << track_))) continue;
      // What was saved of a damaged or cut-short file is the sound: a record
      // that is not wholly in the file (cut, or a size that cannot be right)
      // ends it, one whose chunks do not fit gives nothing, and a chunk that
      // does not decode gives silence of its length, so that the rest stays
      // in step with the frames.
      if (size > kMaxRecordBytes || at + size > bytes_->size()) return false;
      record_.resize(size);
      if (!bytes_->ReadAt(at, record_.data(), size)) return Fail("The file cannot be read.");
      FrameChunks chunks;
      if (!LocateChunks(record_.data(), size, type, &chunks)) continue;
      if (!Decode(chunks.sound[track_], chunks.soundSize[track_], decoded_)) continue;
      if (decoded_.empty()) continue;
      if (delivered_ + decoded_.size() > limit_) decoded_.resize(static_cast<size_t>(limit_ - delivered_));
      delivered_ += decoded_.size();
      pcm.insert(pcm.end(), decoded_.begin(), decoded_.end());
      return true;
    }
    return false;
  }

 private:
  bool Fail(const char* what) {
    error_ = what;
    return false;
  }

  // The PCM of one chunk; false for a chunk too damaged to say how long it is.
  bool Decode(const uint8_t* chunk, uint32_t chunkSize, std::vector<uint8_t>& pcm) {
    if (chunkSize < 4) return false;
    if (!(descriptor_ & kCompressed)) {
      const uint32_t bytes = (chunkSize - 4) / format_.blockAlign() * format_.blockAlign();
      pcm.assign(chunk + 4, chunk + 4 + bytes);
      return true;
    }
    if (chunkSize < 8) return false;
    uint32_t length = 0;
    std::memcpy(&length, chunk + 4, 4);
    if (length > kMaxDecodedBytes || length % format_.blockAlign() != 0) return false;
    pcm.resize(length);
    if (length == 0) return true;
    uint8_t* ring = pcm.data();
    const bool ok = decoder_ ? TransformDecodeChunk(decoder_, chunk + 8, chunkSize - 8, length, ring, ring + length, ring)
                             : DpcmDecode(chunk + 8, chunkSize - 8, length, ring, ring + length, ring, static_cast<int>(format_.bits));
    if (!ok) std::fill(pcm.begin(), pcm.end(), format_.bits == 8 ? uint8_t{0x80} : uint8_t{0});
    return true;
  }

  std::unique_ptr<ByteSource> bytes_;
  int track_;
  uint32_t records_;
  uint64_t sizesAt_, typesAt_, recordAt_;
  uint32_t descriptor_ = 0;
  TransformDecoder* decoder_ = nullptr;
  uint32_t frame_ = 0;
  uint64_t delivered_ = 0;
  uint64_t limit_ = ~uint64_t{0};
  std::vector<uint8_t> record_;
  std::vector<uint8_t> decoded_;
};

}  // namespace

SourceResult OpenZantherSource(std::unique_ptr<ByteSource> bytes, uint32_t track) {
  using platform::ReadStatus;
  ZanthHeader header{};
  if (!bytes->ReadAt(0, &header, sizeof(header)) ||
      (std::memcmp(header.signature, "ZTH2", 4) != 0 && std::memcmp(header.signature, "ZTH4", 4) != 0)) {
    return ReadStatus::Unsupported("This is not a Zanther file.");
  }
  int chosen = -1;
  if (track == 0) {
    for (int i = 0; i < 7 && chosen < 0; ++i) {
      if (TrackPresent(header.trackFormat[i])) chosen = i;
    }
    if (chosen < 0) return ReadStatus::Unsupported("The Zanther file has no sound.");
  } else if (track > 7 || !TrackPresent(header.trackFormat[track - 1])) {
    return ReadStatus::Unsupported("The Zanther file has no sound track " + std::to_string(track) + ".");
  } else {
    chosen = static_cast<int>(track) - 1;
  }
  const uint64_t records = uint64_t{header.frameCount} + (header.headerFlags & 1);
  const uint64_t tablesAt = sizeof(ZanthHeader);
  const uint64_t firstRecord = tablesAt + 5 * records + header.treeBlockSize;
  if (firstRecord > bytes->size()) return ReadStatus::Truncated("The Zanther file is truncated.");
  auto source = std::make_unique<ZantherSource>(std::move(bytes), header, chosen, static_cast<uint32_t>(records),
                                                tablesAt, firstRecord);
  if (!source->usable()) return ReadStatus::Corrupt("The Zanther file's sound track has an unusable layout.");
  return SourceResult(std::move(source));
}

}  // namespace qel::sound
