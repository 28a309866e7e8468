// PCX pictures: 8-bit with the 256-colour palette at the end, 24-bit in three
// planes, and 1-bit pictures of one to four planes with the header palette.

#include "qelutil/graphics/readers/frame_decoder.h"

namespace qel::graphics {
namespace {

// Keeps the source and the header fields; the size comes from info_, filled by OpenPcx, and the
// file is read and run-length decoded anew on every Frame call.
class PcxDecoder final : public FrameDecoder {
 public:
  PcxDecoder(std::unique_ptr<ByteSource> s, int bits, int planes, int bytesPerLine)
      : source_(std::move(s)), bits_(bits), planes_(planes), bytesPerLine_(bytesPerLine) {}

  ReadStatus Frame(uint32_t, DecodedFrame& out) override {
    std::vector<uint8_t> file;
    // Under 128 bytes there is no full header; pixel data starts at offset 128.
    if (!source_->ReadAll(file) || file.size() < 128) return ReadStatus::Truncated("cannot read the file");
    const int w = info_.width, h = info_.height;
    // A decoded line holds all planes back to back, each bytesPerLine_ bytes; e.g. 24-bit with 320
    // bytes per line gives 960.
    const size_t lineBytes = static_cast<size_t>(bytesPerLine_) * planes_;
    std::vector<uint8_t> line(lineBytes);
    out.width = w;
    out.height = h;
    out.sourceBytes = static_cast<uint32_t>(file.size());
    // Three planes are 24-bit RGB; every other accepted kind (8-bit one plane, 1-bit one to four
    // planes) gives palette indices.
    out.indexed = planes_ != 3;
    out.pixels.assign(static_cast<size_t>(w) * h * (out.indexed ? 1 : 3), 0);
    out.palette.fill(0);
    size_t p = 128;
    for (int y = 0; y < h; ++y) {
      size_t n = 0;
      while (n < lineBytes) {
        if (p >= file.size()) return ReadStatus::Truncated("the picture data is cut short");
        uint8_t b = file[p++];
        size_t count = 1;
        // A byte with both top bits set starts a run: its low six bits are the count and the next
        // byte the value, so 0xC3 0x7F gives three 0x7F bytes; a count of zero writes nothing.
        if ((b & 0xC0) == 0xC0) {
          count = b & 0x3F;
          if (p >= file.size()) return ReadStatus::Truncated("the picture data is cut short");
          b = file[p++];
        }
        // Runs are clipped at the line's end, so bytes a run carries past it are dropped rather
        // than starting the next line.
        for (size_t i = 0; i < count && n < lineBytes; ++i) line[n++] = b;
      }
      uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * w * (out.indexed ? 1 : 3);
      for (int x = 0; x < w; ++x) {
        if (bits_ == 8 && planes_ == 1) {
          dst[x] = line[x];
        } else if (bits_ == 8) {
          // Colour planes come red, green, blue in turn within the line, each bytesPerLine_ long.
          for (int c = 0; c < 3; ++c) dst[x * 3 + c] = line[static_cast<size_t>(c) * bytesPerLine_ + x];
        } else {
          // Bit 7-(x&7) of byte x/8 in each plane becomes bit `plane` of the index; with four
          // planes, pixel 0 takes the top bit of byte 0 in each plane, giving an index from 0 to
          // 15.
          uint8_t v = 0;
          for (int plane = 0; plane < planes_; ++plane)
            v |= ((line[static_cast<size_t>(plane) * bytesPerLine_ + (x >> 3)] >> (7 - (x & 7))) & 1) << plane;
          dst[x] = v;
        }
      }
    }
    if (out.indexed && bits_ == 8) {
      // The 256-colour palette is the last 768 bytes, after a 0x0C marker byte; a file under 769
      // bytes cannot hold both.
      if (file.size() < 769 || file[file.size() - 769] != 0x0C) return ReadStatus::Truncated("the 256-colour palette is missing");
      for (int i = 0; i < 768; ++i) out.palette[i] = file[file.size() - 768 + i];
      out.paletteCount = 256;
    } else if (out.indexed) {
      // The header's 16-entry palette sits at bytes 16 to 63.
      for (int i = 0; i < 48; ++i) out.palette[i] = file[16 + i];
      // Single-plane pictures get a fixed palette instead: entry 0 black, entry 1 white.
      if (planes_ == 1) { out.palette.fill(0); for (int i = 3; i < 6; ++i) out.palette[i] = 255; }
      // e.g. four planes give 16 entries, one plane 2.
      out.paletteCount = 1 << planes_;
    }
    return ReadStatus::Ok();
  }

 private:
  std::unique_ptr<ByteSource> source_;
  int bits_, planes_, bytesPerLine_;
};

}  // namespace

DecoderResult OpenPcx(std::unique_ptr<ByteSource> s) {
  uint8_t h[128];
  if (!s->ReadAt(0, h, sizeof h) || h[0] != 0x0A) return ReadStatus::Truncated("the PCX header is cut short");
  int bits = h[3], planes = h[65], bytesPerLine = Le16(h + 66);
  // The size comes from inclusive window bounds: xmax - xmin + 1, so 0 to 639 gives 640.
  int w = Le16(h + 8) - Le16(h + 4) + 1, height = Le16(h + 10) - Le16(h + 6) + 1;
  bool ok = (bits == 8 && (planes == 1 || planes == 3)) || (bits == 1 && planes >= 1 && planes <= 4);
  if (!ok || h[2] > 1) {
    return ReadStatus::Unsupported("this kind of PCX picture is not supported (" + std::to_string(bits) + " bits, " +
            std::to_string(planes) + " planes)");
  }
  if (ReadStatus status = CheckDimensions(w, height); !status) return status;
  // Each plane's line must hold a byte per 8-bit pixel or a bit per 1-bit pixel, or Frame would
  // read past a plane's bytes into the next.
  if (bytesPerLine < (bits == 8 ? w : (w + 7) / 8)) return ReadStatus::Corrupt("the PCX line length is too short");
  auto d = std::make_unique<PcxDecoder>(std::move(s), bits, planes, bytesPerLine);
  DecoderInfo& info = d->mutableInfo();
  info.kindName = "PCX";
  info.kind = kKindPcx;
  info.width = w;
  info.height = height;
  // e.g. four 1-bit planes give 4, three 8-bit planes 24.
  info.depth = bits * planes;
  return DecoderResult(std::move(d));
}

}  // namespace qel::graphics
