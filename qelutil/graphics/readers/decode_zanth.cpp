// Zanther files, through the decoder library: frames are decoded in order into
// a picture of the file's size; going back reopens the file. A damaged or
// cut-short file gives the frames the decoder can play, and says so.

#include <cstring>

#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "qelutil/graphics/readers/frame_decoder.h"
#include "qelutil/zanther_damage.h"

namespace qel::graphics {
namespace {

// Plays Zanther files through the decoder library as a forward-only FrameDecoder. OpenZanthFile
// builds it and calls Open, which reads the whole input into image_ when the source has no path,
// opens a handle through Reopen, and fills the shared info_ from the header. Every Reopen also
// runs VerifyZantherFile and stores its warning in info_.damage. Frame decodes frames one after
// another into the persistent picture_, advancing the handle between them, and hands out a copy
// with the handle's palette. Asking for a frame before next_ reopens the file and decodes again
// from frame 0.
class ZanthDecoder final : public FrameDecoder {
 public:
  ZanthDecoder(std::unique_ptr<ByteSource> s, std::string name) : source_(std::move(s)), name_(std::move(name)) {}

  ReadStatus Open() {
    // A source without a path is read whole into image_, which is kept as a member because every
    // Reopen opens the handle from that memory again.
    if (!source_->path() && !source_->ReadAll(image_)) return ReadStatus::Truncated("cannot read the file");
    if (!Reopen()) return ReadStatus::Unsupported("the Zanther file cannot be opened (damaged or not supported)");
    const ZanthHeader& h = z_->header;
    if (ReadStatus status = CheckDimensions(h.width, h.height); !status) return status;
    if (h.frameCount == 0 && !info_.damage.empty()) return ReadStatus::Corrupt("the Zanther file is damaged before its first frame ends");
    if (h.frameCount == 0 || h.frameCount > kMaxFrames) return ReadStatus::Corrupt("the frame count is not usable");
    info_.kindName = "Zanther";
    info_.kind = kKindZanth;
    info_.width = static_cast<int>(h.width);
    info_.height = static_cast<int>(h.height);
    info_.depth = 8;
    info_.frameCount = h.frameCount;
    // A positive header rate is taken in milliseconds, so 40 gives 4000 (25 frames a second); a
    // negative one is already the duration in 10-us units, so -3337 gives 3337.
    info_.delay10us = h.frameRate > 0 ? static_cast<uint32_t>(h.frameRate) * 100
                                      : static_cast<uint32_t>(-static_cast<int64_t>(h.frameRate));
    for (int i = 0; i < 7; ++i) {
      info_.trackFormat[i] = h.trackFormat[i];
      if (h.trackFormat[i]) info_.hasSound = true;
    }
    return ReadStatus::Ok();
  }

  void* zanthHandle() override { return z_.get(); }

  ReadStatus Frame(uint32_t index, DecodedFrame& out) override {
    if (index < next_) {
      if (!Reopen()) return ReadStatus::Corrupt("the Zanther file cannot be reopened");
    }
    const size_t n = static_cast<size_t>(info_.width) * info_.height;
    // Reopen clears picture_, so after any reopen this binds the output buffer to the new handle.
    if (picture_.size() != n) {
      picture_.assign(n, 0);
      ZanthSetOutput(z_.get(), 0, 0, info_.width, info_.height, picture_.data(), 0);
    }
    // Decoding only moves forward. From next_ = 0, Frame(2) decodes frame 0 with no advance, then
    // advances and decodes 1 and 2, leaving next_ = 3.
    while (next_ <= index) {
      if (next_ > 0) ZanthAdvance(z_.get());
      ZanthDecodeFrame(z_.get());
      if (z_->readError) return ReadStatus::Corrupt("frame " + std::to_string(next_ + 1) + " is damaged");
      ++next_;
    }
    out.width = info_.width;
    out.height = info_.height;
    out.indexed = true;
    out.pixels = picture_;
    std::memcpy(out.palette.data(), z_->palette, 768);
    out.paletteCount = 256;
    out.sourceBytes = 0;
    out.delay10us = 0;
    return ReadStatus::Ok();
  }

 private:
  bool Reopen() {
    z_.reset();
    picture_.clear();
    next_ = 0;
    const uint32_t flags = kZanthOpenNeverSkip | kZanthOpenLoadAll | qel::kToolZantherOpen;
    if (source_->path()) z_.reset(ZanthOpen(ZanthSource::Path(source_->path()->c_str()), flags));
    else z_.reset(ZanthOpen(ZanthSource::Image(image_.data(), image_.size()), flags));
    // Every frame is checked first, so that the frame count is final: the
    // same on every reopening, and the same as the warning says.
    if (z_) info_.damage = qel::VerifyZantherFile(z_.get(), name_);
    return z_ != nullptr;
  }

  std::unique_ptr<ByteSource> source_;
  std::string name_;
  std::vector<uint8_t> image_;
  ZanthHandle z_;
  std::vector<uint8_t> picture_;
  uint32_t next_ = 0;
};

}  // namespace

DecoderResult OpenZanthFile(std::unique_ptr<ByteSource> s, const std::string& name) {
  auto d = std::make_unique<ZanthDecoder>(std::move(s), name);
  if (ReadStatus status = d->Open(); !status) return status;
  return DecoderResult(std::move(d));
}

}  // namespace qel::graphics
