// Flic animations (FLI and FLC): a 128-byte header, then frame chunks whose
// sub-chunks change the palette and the picture: byte-run key frames, line and
// word deltas, black and raw copies. A frame past the announced count (the
// ring frame that turns the last picture into the first) is not shown.

#include <cstring>

#include "qelutil/graphics/readers/frame_decoder.h"

namespace qel::graphics {
namespace {

constexpr uint16_t kFrameType = 0xF1FA;
constexpr uint16_t kPrefixType = 0xF100;

class FlicDecoder final : public FrameDecoder {
 public:
  FlicDecoder(std::unique_ptr<ByteSource> s, std::vector<std::pair<uint64_t, uint32_t>> frames, bool fli)
      : source_(std::move(s)), frames_(std::move(frames)), fli_(fli) {}

  // Delta chunks change the previous picture, so a request behind the last decoded frame (or the
  // first call, while canvas_ is still empty) clears the canvas and palette to zero and replays
  // from frame 0. A request ahead applies only the missing chunks: after frame 5, asking for 8
  // applies 6, 7 and 8, while asking for 3 replays 0 to 3.
  ReadStatus Frame(uint32_t index, DecodedFrame& out) override {
    if (index < next_ || canvas_.empty()) {
      canvas_.assign(static_cast<size_t>(info_.width) * info_.height, 0);
      palette_.fill(0);
      next_ = 0;
    }
    while (next_ <= index) {
      if (ReadStatus status = Apply(frames_[next_]); !status) return status;
      ++next_;
    }
    out.width = info_.width;
    out.height = info_.height;
    out.indexed = true;
    out.pixels = canvas_;
    out.palette = palette_;
    out.paletteCount = 256;
    // The size of this frame's chunk, including its 16-byte header.
    out.sourceBytes = frames_[index].second;
    out.delay10us = 0;
    return ReadStatus::Ok();
  }

 private:
  // The frame chunk is read whole: its sub-chunk count is the word at byte 6, and the sub-chunks
  // start at byte 16. Each has a 4-byte size that counts its own 6-byte header, then a 2-byte
  // type. The loop stops after the announced count or when fewer than 6 bytes remain.
  ReadStatus Apply(const std::pair<uint64_t, uint32_t>& frame) {
    std::vector<uint8_t> data(frame.second);
    if (!source_->ReadAt(frame.first, data.data(), data.size()) || data.size() < 16) {
      return ReadStatus::Truncated("a frame is cut short");
    }
    const unsigned chunks = Le16(&data[6]);
    size_t p = 16;
    for (unsigned i = 0; i < chunks && p + 6 <= data.size(); ++i) {
      uint32_t size = Le32(&data[p]);
      uint16_t type = Le16(&data[p + 4]);
      // A size under 6 would leave a negative body length, and one beyond the buffer would read
      // past the chunk.
      if (size < 6 || size > data.size() - p) return ReadStatus::Truncated("a frame chunk is cut short");
      const uint8_t* c = &data[p + 6];
      const size_t n = size - 6;
      bool ok = true;
      switch (type) {
        case 4: ok = Colours(c, n, false); break;
        case 11: ok = Colours(c, n, true); break;
        case 7: ok = WordDelta(c, n); break;
        case 12: ok = LineDelta(c, n); break;
        case 13: std::fill(canvas_.begin(), canvas_.end(), 0); break;
        case 15: ok = ByteRun(c, n); break;
        case 16:
          // A raw copy needs one byte for every pixel; any bytes beyond that are ignored.
          if (n < canvas_.size()) ok = false;
          else std::memcpy(canvas_.data(), c, canvas_.size());
          break;
        default: break;  // stamps and unknown chunks are skipped
      }
      if (!ok) return ReadStatus::Corrupt("a frame chunk is corrupt (type " + std::to_string(type) + ")");
      p += size;
    }
    return ReadStatus::Ok();
  }

  // Each packet adds its skip byte to the running index, then sets count colours of three bytes
  // each; a count byte of 0 means 256. A packet that would run past colour 255 or past the chunk
  // makes the chunk corrupt.
  bool Colours(const uint8_t* c, size_t n, bool sixBit) {
    if (n < 2) return false;
    unsigned packets = Le16(c);
    size_t p = 2;
    unsigned index = 0;
    for (unsigned k = 0; k < packets; ++k) {
      if (p + 2 > n) return false;
      index += c[p];
      unsigned count = c[p + 1] ? c[p + 1] : 256;
      p += 2;
      if (p + count * 3 > n) return false;
      for (unsigned i = 0; i < count; ++i, ++index) {
        if (index >= 256) return false;
        for (int k2 = 0; k2 < 3; ++k2) {
          uint8_t v = c[p++];
          // Six-bit levels are widened to eight by repeating their top bits at the bottom: 63
          // gives 252 | 3 = 255, 32 gives 128 | 2 = 130, and 0 stays 0.
          palette_[index * 3 + k2] = sixBit ? static_cast<uint8_t>((v & 63) << 2 | (v & 63) >> 4) : v;
        }
      }
    }
    return true;
  }

  // Every row is decoded in full. A positive count repeats the next byte count times (3, 7 gives 7
  // 7 7), and a negative one copies that many literal bytes. Runs that pass the row's end are cut
  // at the width, but all their bytes are still consumed.
  bool ByteRun(const uint8_t* c, size_t n) {
    const int w = info_.width;
    size_t p = 0;
    for (int y = 0; y < info_.height; ++y) {
      if (p >= n) return false;
      ++p;  // the old packet count, not to be trusted
      uint8_t* row = &canvas_[static_cast<size_t>(y) * w];
      int x = 0;
      while (x < w) {
        if (p >= n) return false;
        int8_t count = static_cast<int8_t>(c[p++]);
        if (count > 0) {
          if (p >= n) return false;
          for (int i = 0; i < count && x < w; ++i) row[x++] = c[p];
          ++p;
        } else if (count < 0) {
          size_t len = static_cast<size_t>(-count);
          if (p + len > n) return false;
          for (size_t i = 0; i < len && x < w; ++i) row[x++] = c[p + i];
          p += len;
        }
      }
    }
    return true;
  }

  // The first word is the first row changed and the second the number of rows that follow it. Each
  // row has a packet count byte, then packets made of a column skip and a signed count: a positive
  // count copies that many bytes, and a negative one repeats one byte for its magnitude. Any write
  // past the row or read past the chunk fails.
  bool LineDelta(const uint8_t* c, size_t n) {
    if (n < 4) return false;
    const int w = info_.width;
    int y = Le16(c);
    unsigned lines = Le16(c + 2);
    size_t p = 4;
    for (unsigned l = 0; l < lines; ++l, ++y) {
      if (y >= info_.height || p >= n) return false;
      uint8_t* row = &canvas_[static_cast<size_t>(y) * w];
      unsigned packets = c[p++];
      int x = 0;
      for (unsigned k = 0; k < packets; ++k) {
        if (p + 2 > n) return false;
        x += c[p];
        int8_t count = static_cast<int8_t>(c[p + 1]);
        p += 2;
        if (count > 0) {
          if (p + count > n || x + count > w) return false;
          std::memcpy(row + x, c + p, static_cast<size_t>(count));
          p += count;
          x += count;
        } else if (count < 0) {
          if (p >= n || x - count > w) return false;
          std::memset(row + x, c[p++], static_cast<size_t>(-count));
          x -= count;
        }
      }
    }
    return true;
  }

  // Rows start at 0, and each counted line begins with control words. If the top bits are 11, rows
  // are skipped by the word's negation, and 10 sets the row's last pixel from the low byte. 01 is
  // corrupt, and 00 gives the packet count and ends the controls. A packet's count is in two-pixel
  // words: a positive count copies 2 × count bytes, and a negative one repeats one byte pair.
  bool WordDelta(const uint8_t* c, size_t n) {
    if (n < 2) return false;
    const int w = info_.width;
    unsigned lines = Le16(c);
    size_t p = 2;
    int y = 0;
    for (unsigned l = 0; l < lines; ++l) {
      int packets = -1;
      while (packets < 0) {
        if (p + 2 > n) return false;
        uint16_t word = Le16(c + p);
        p += 2;
        if ((word & 0xC000) == 0xC000) {
          // For example, 0xFFFD skips 3 rows.
          y += 0x10000 - word;
        } else if ((word & 0xC000) == 0x8000) {
          if (y >= info_.height) return false;
          canvas_[static_cast<size_t>(y) * w + w - 1] = static_cast<uint8_t>(word);
        } else if (word & 0xC000) {
          return false;
        } else {
          packets = word;
        }
      }
      if (y >= info_.height) return false;
      uint8_t* row = &canvas_[static_cast<size_t>(y) * w];
      int x = 0;
      for (int k = 0; k < packets; ++k) {
        if (p + 2 > n) return false;
        x += c[p];
        int8_t count = static_cast<int8_t>(c[p + 1]);
        p += 2;
        if (count > 0) {
          size_t bytes = static_cast<size_t>(count) * 2;
          if (p + bytes > n || x + static_cast<int>(bytes) > w) return false;
          std::memcpy(row + x, c + p, bytes);
          p += bytes;
          x += static_cast<int>(bytes);
        } else if (count < 0) {
          if (p + 2 > n || x - 2 * count > w) return false;
          for (int i = 0; i < -count; ++i) { row[x++] = c[p]; row[x++] = c[p + 1]; }
          p += 2;
        }
      }
      // Only the row that carried packets counts toward lines; the rows skipped before it do not.
      ++y;
    }
    return true;
  }

  std::unique_ptr<ByteSource> source_;
  std::vector<std::pair<uint64_t, uint32_t>> frames_;  // offset and size of each frame chunk
  bool fli_;
  // One palette index per pixel, width × height bytes.
  std::vector<uint8_t> canvas_;
  std::array<uint8_t, 768> palette_{};
  // The index of the next frame chunk to apply, which is also the number already applied.
  uint32_t next_ = 0;
};

}  // namespace

// The 128-byte header gives the magic at byte 4, the frame count at 6, the width and height at 8
// and 10, and the speed at 16. An FLI with a zero size is taken as 320 × 200.
DecoderResult OpenFlic(std::unique_ptr<ByteSource> s) {
  uint8_t h[128];
  if (!s->ReadAt(0, h, sizeof h)) return ReadStatus::Truncated("the flic header is cut short");
  const uint16_t magic = Le16(h + 4);
  if (magic != 0xAF11 && magic != 0xAF12) return ReadStatus::Unsupported("not a flic file");
  const bool fli = magic == 0xAF11;
  const uint32_t count = Le16(h + 6);
  int w = Le16(h + 8), height = Le16(h + 10);
  if (fli && (w == 0 || height == 0)) { w = 320; height = 200; }
  if (ReadStatus status = CheckDimensions(w, height); !status) return status;
  if (count == 0) return ReadStatus::Corrupt("the flic holds no frames");
  const uint32_t speed = Le32(h + 16);
  uint64_t p = 128;
  // An FLC's first-frame offset at byte 80 is used only when it lies beyond the header.
  if (!fli && Le32(h + 80) >= 128) p = Le32(h + 80);
  std::vector<std::pair<uint64_t, uint32_t>> frames;
  // The chunks are walked once, keeping each frame chunk's offset and size and stepping over
  // prefix chunks. The walk stops at the announced count, so a ring frame after it is never kept.
  // A bad size or an unknown type ends the walk early.
  while (frames.size() < count && p + 16 <= s->size()) {
    uint8_t head[6];
    if (!s->ReadAt(p, head, 6)) break;
    uint32_t size = Le32(head);
    uint16_t type = Le16(head + 4);
    if (size < 6 || size > s->size() - p) break;
    if (type == kFrameType) {
      if (size < 16) break;
      frames.emplace_back(p, size);
    } else if (type != kPrefixType) {
      break;
    }
    p += size;
  }
  if (frames.size() < count) {
    return ReadStatus::Truncated("the flic is cut short (" + std::to_string(frames.size()) + " of " +
                                 std::to_string(count) + " frames)");
  }
  auto d = std::make_unique<FlicDecoder>(std::move(s), std::move(frames), fli);
  DecoderInfo& info = d->mutableInfo();
  info.kindName = fli ? "FLI" : "FLC";
  info.kind = kKindFlic;
  info.width = w;
  info.height = height;
  info.depth = 8;
  info.frameCount = count;
  // An FLI speed counts 1/70 s ticks, so 5 gives 500000 / 70 = 7142 (about 71 ms). An FLC speed
  // counts milliseconds, so 40 gives 4000.
  info.delay10us = fli ? speed * 100000 / 70 : speed * 100;
  // Speeds above 100000 are held to 10000000, which is 100 seconds.
  if (speed > 100000) info.delay10us = 10000000;
  return DecoderResult(std::move(d));
}

}  // namespace qel::graphics
