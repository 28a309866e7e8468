// AVI films: the first video stream, uncompressed 8-bit (with palette-change
// chunks), uncompressed 24-bit, or RLE8. Empty frame chunks repeat the
// previous picture. The sound stream is left to AviAudioStream.

#include <cstring>

#include "qelutil/input/avi_layout.h"
#include "qelutil/graphics/readers/frame_decoder.h"

namespace qel::graphics {
namespace {

using qel::input::AviChunk;
using qel::input::AviFrameChunk;
using qel::input::AviLayout;
using qel::input::ParseAvi;

// Keeps one canvas and palette that change frame by frame; next_ is the first frame not yet
// applied, so reading in order applies each frame once, and going back restarts from frame 0.
class AviDecoder final : public FrameDecoder {
 public:
  AviDecoder(std::unique_ptr<ByteSource> s, AviLayout layout) : source_(std::move(s)), l_(std::move(layout)) {
    // A negative layout height marks a top-down film; height_ holds its magnitude.
    topDown_ = l_.height < 0;
    height_ = topDown_ ? -l_.height : l_.height;
  }
  int height() const { return height_; }
  const AviLayout& layout() const { return l_; }

  ReadStatus Frame(uint32_t index, DecodedFrame& out) override {
    // RLE8 frames change the previous picture, so they are applied in order
    // from the start; plain frames stand alone apart from palette changes.
    if (index < next_ || canvas_.empty()) {
      // The canvas holds 3 bytes a pixel for 24-bit films and 1 index otherwise, cleared to 0, and
      // the palette goes back to the film's initial one.
      const size_t bytes = static_cast<size_t>(l_.width) * height_ * (l_.bits == 24 ? 3 : 1);
      canvas_.assign(bytes, 0);
      palette_ = l_.palette;
      next_ = 0;
    }
    while (next_ <= index) {
      // Every frame's palette changes are applied, but plain films decode pixels only for the
      // requested frame, since it replaces the whole picture; RLE8 frames all draw, since each
      // edits the last.
      if (ReadStatus status = Apply(l_.frames[next_], next_ == index || l_.compression == 1); !status) return status;
      ++next_;
    }
    out.width = l_.width;
    out.height = height_;
    out.indexed = l_.bits == 8;
    out.pixels = canvas_;
    out.palette = palette_;
    // A layout palette count of 0 is reported as 256 entries.
    out.paletteCount = l_.paletteCount ? l_.paletteCount : 256;
    out.sourceBytes = l_.frames[index].data.size;
    out.delay10us = 0;
    return ReadStatus::Ok();
  }

 private:
  ReadStatus Apply(const AviFrameChunk& f, bool picture) {
    for (const AviChunk& pc : f.paletteChanges) {
      // Changes shorter than their 4-byte header or longer than 256 entries are skipped, which
      // keeps the read inside `b`.
      if (pc.size < 4 || pc.size > 4 + 1024) continue;
      uint8_t b[4 + 1024];
      if (!source_->ReadAt(pc.offset, b, pc.size)) return ReadStatus::Truncated("a palette change is cut short");
      // Byte 0 is the first entry to change and byte 1 the count, 0 meaning 256; entries take 4
      // bytes from offset 4, the first 3 copied, and any past 255 or past the chunk end are
      // dropped.
      unsigned first = b[0], count = b[1] ? b[1] : 256;
      for (unsigned i = 0; i < count && first + i < 256 && 4 + i * 4 + 3 <= pc.size; ++i)
        std::memcpy(&palette_[(first + i) * 3], &b[4 + i * 4], 3);
    }
    // An empty frame chunk leaves the canvas as it was.
    if (!picture || f.data.size == 0) return ReadStatus::Ok();
    std::vector<uint8_t> data(f.data.size);
    if (!source_->ReadAt(f.data.offset, data.data(), data.size())) return ReadStatus::Truncated("a frame is cut short");
    const int w = l_.width;
    if (l_.compression == 1) return Rle8(data);
    const size_t pixelBytes = l_.bits == 24 ? 3 : 1;
    // Rows are padded to 4 bytes: a 5-pixel 24-bit row is 15 bytes of pixels stored in 16.
    const size_t stride = (static_cast<size_t>(w) * pixelBytes + 3) & ~size_t{3};
    // The last row needs no padding, so the minimum is height - 1 padded rows plus one bare row.
    if (data.size() < stride * (height_ - 1) + w * pixelBytes) return ReadStatus::Corrupt("a frame is shorter than its picture");
    for (int y = 0; y < height_; ++y) {
      const uint8_t* src = &data[stride * (topDown_ ? y : height_ - 1 - y)];
      uint8_t* dst = &canvas_[static_cast<size_t>(y) * w * pixelBytes];
      if (pixelBytes == 1) {
        std::memcpy(dst, src, w);
      } else {
        // Stored pixels are blue, green, red; they are swapped into RGB.
        for (int x = 0; x < w; ++x) { dst[x * 3] = src[x * 3 + 2]; dst[x * 3 + 1] = src[x * 3 + 1]; dst[x * 3 + 2] = src[x * 3]; }
      }
    }
    return ReadStatus::Ok();
  }

  ReadStatus Rle8(const std::vector<uint8_t>& d) {
    const int w = l_.width;
    int x = 0, y = 0;  // y counts from the bottom
    size_t p = 0;
    // Pixels outside the canvas are dropped but still advance x.
    auto put = [&](uint8_t v) {
      if (x < w && y < height_) canvas_[static_cast<size_t>(height_ - 1 - y) * w + x] = v;
      ++x;
    };
    // Codes are byte pairs: a nonzero count repeats the value; a zero count escapes to end of line
    // (0), end of picture (1), a move right and up by the next two bytes (2), or a literal run of
    // `value` bytes.
    while (p + 2 <= d.size()) {
      uint8_t count = d[p], value = d[p + 1];
      p += 2;
      if (count) {
        for (int i = 0; i < count; ++i) put(value);
      } else if (value == 0) {
        x = 0; ++y;
      } else if (value == 1) {
        return ReadStatus::Ok();
      } else if (value == 2) {
        if (p + 2 > d.size()) break;
        x += d[p];
        y += d[p + 1];
        p += 2;
      } else {
        if (p + value > d.size()) break;
        for (int i = 0; i < value; ++i) put(d[p + i]);
        // Literal runs are padded to an even length: 3 bytes advance p by 4.
        p += (value + 1u) & ~1u;
      }
      // Once y is past the last row nothing more can be drawn, so decoding ends.
      if (y > height_) return ReadStatus::Ok();
    }
    return ReadStatus::Truncated("the run-length data of a frame is cut short");
  }

  std::unique_ptr<ByteSource> source_;
  AviLayout l_;
  bool topDown_ = false;
  int height_ = 0;
  std::vector<uint8_t> canvas_;
  std::array<uint8_t, 768> palette_{};
  uint32_t next_ = 0;
};

}  // namespace

DecoderResult OpenAvi(std::unique_ptr<ByteSource> s) {
  AviLayout layout;
  if (ReadStatus status = ParseAvi(*s, layout); !status) return status;
  if (layout.bits == 0) return ReadStatus::Unsupported("the film has no video stream");
  const bool supported = (layout.compression == 0 && (layout.bits == 8 || layout.bits == 24)) ||
                         (layout.compression == 1 && layout.bits == 8);
  if (!supported) {
    return ReadStatus::Unsupported("this kind of AVI video is not supported (" + std::to_string(layout.bits) +
                                   " bits, compression " + std::to_string(layout.compression) +
                                   "); use uncompressed 8 or 24-bit or RLE8");
  }
  // Rle8 always draws bottom-up, so a negative height is refused for RLE8 films.
  if (layout.compression == 1 && layout.height < 0) return ReadStatus::Corrupt("a top-down RLE8 film is not valid");
  // Negated in 64 bits so the most negative 32-bit height cannot overflow.
  const int64_t height = layout.height < 0 ? -int64_t{layout.height} : layout.height;
  if (ReadStatus status = CheckDimensions(layout.width, height); !status) return status;
  if (layout.frames.empty()) return ReadStatus::Corrupt("the film holds no frames");
  uint32_t delay10us = 0;
  // Rate over scale is frames per second, so scale * 100000 / rate is the frame time in
  // 10-microsecond units: scale 1, rate 25 gives 4000 (40 ms). Without them, microseconds per
  // frame are divided by 10.
  if (layout.rate && layout.scale) delay10us = static_cast<uint32_t>(uint64_t{layout.scale} * 100000 / layout.rate);
  else delay10us = layout.microsecondsPerFrame / 10;
  const bool sound = layout.hasAudio && !layout.audioChunks.empty();
  // Read before the layout is moved into the decoder; afterwards it is reached through
  // d->layout().
  const uint32_t count = static_cast<uint32_t>(layout.frames.size());
  const uint64_t dataOffset = layout.videoDataOffset;
  const int bits = layout.bits;
  auto d = std::make_unique<AviDecoder>(std::move(s), std::move(layout));
  DecoderInfo& info = d->mutableInfo();
  info.kindName = "AVI";
  info.kind = kKindAvi;
  info.width = d->layout().width;
  info.height = d->height();
  info.depth = bits;
  info.frameCount = count;
  info.delay10us = delay10us;
  info.hasSound = sound;
  info.dataOffset = dataOffset;
  return DecoderResult(std::move(d));
}

}  // namespace qel::graphics
