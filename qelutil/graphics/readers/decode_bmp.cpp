// Windows bitmaps: 1, 4 and 8-bit indexed (plain, RLE4, RLE8), 16, 24 and
// 32-bit true colour (plain or with bit-field masks), bottom-up or top-down.

#include <cstring>

#include "qelutil/graphics/readers/frame_decoder.h"

namespace qel::graphics {
namespace {

// Fields from the file and info headers; height is kept positive, with topDown set when the file
// gave it negative.
struct BmpHeader {
  uint32_t dataOffset = 0, headerSize = 0, compression = 0, coloursUsed = 0;
  int32_t width = 0, height = 0;
  uint16_t bits = 0;
  bool topDown = false;
  uint32_t masks[3] = {};
};

// MaskShift counts the zero bits below the mask and MaskBits the run of ones above them: 0x03E0
// gives shift 5 and 5 bits.
int MaskShift(uint32_t mask) { int s = 0; while (mask && !(mask & 1)) { mask >>= 1; ++s; } return s; }
int MaskBits(uint32_t mask) { mask >>= MaskShift(mask); int b = 0; while (mask & 1) { mask >>= 1; ++b; } return b; }
// Scales a masked field to 8 bits: wider fields keep their top 8 bits, narrower ones are
// stretched, so a 5-bit 31 gives 255 and 16 gives 131.
uint8_t Channel(uint32_t value, uint32_t mask) {
  if (!mask) return 0;
  int bits = MaskBits(mask);
  uint32_t v = (value & mask) >> MaskShift(mask);
  if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
  return static_cast<uint8_t>(bits == 0 ? 0 : v * 255 / ((1u << bits) - 1));
}

class BmpDecoder final : public FrameDecoder {
 public:
  BmpDecoder(std::unique_ptr<ByteSource> s, const BmpHeader& h) : source_(std::move(s)), h_(h) {
    info_.kindName = "BMP";
    info_.kind = kKindBmp;
    info_.width = h.width;
    info_.height = h.height;
    info_.depth = h.bits;
  }

  // A bitmap holds one picture, so the index is ignored and each call reads the whole file again.
  ReadStatus Frame(uint32_t, DecodedFrame& out) override {
    std::vector<uint8_t> file;
    if (!source_->ReadAll(file)) return ReadStatus::Truncated("cannot read the file");
    const int w = h_.width, hgt = h_.height;
    out.width = w;
    out.height = hgt;
    out.sourceBytes = static_cast<uint32_t>(file.size());
    out.delay10us = 0;
    // The palette follows the 14-byte file header and the info header of headerSize bytes.
    const size_t paletteAt = 14 + h_.headerSize;
    if (h_.bits <= 8) {
      // A coloursUsed of 0 means the full 1 << bits entries; more than 256 are cut to 256.
      uint32_t entries = h_.coloursUsed ? h_.coloursUsed : (1u << h_.bits);
      if (entries > 256) entries = 256;
      out.indexed = true;
      out.palette.fill(0);
      out.paletteCount = static_cast<int>(entries);
      for (uint32_t i = 0; i < entries; ++i) {
        size_t at = paletteAt + i * 4;
        if (at + 4 > file.size()) return ReadStatus::Truncated("the palette is cut short");
        // Entries are stored as blue, green, red and a spare byte.
        out.palette[i * 3] = file[at + 2];
        out.palette[i * 3 + 1] = file[at + 1];
        out.palette[i * 3 + 2] = file[at];
      }
      out.pixels.assign(static_cast<size_t>(w) * hgt, 0);
      // Compression 1 is RLE8 and 2 is RLE4; the plain-row size check below does not apply to
      // them.
      if (h_.compression == 1 || h_.compression == 2) return Rle(file, out);
    } else {
      out.indexed = false;
      out.paletteCount = 0;
      out.pixels.assign(static_cast<size_t>(w) * hgt * 3, 0);
    }
    // Rows are padded to whole 32-bit words: 3 pixels at 4 bits are 12 bits, one word, 4 bytes.
    const size_t stride = ((static_cast<size_t>(w) * h_.bits + 31) / 32) * 4;
    // dataOffset is checked first so the subtraction cannot wrap.
    if (h_.dataOffset > file.size() || stride * hgt > file.size() - h_.dataOffset) {
      return ReadStatus::Truncated("the pixel data is cut short");
    }
    uint32_t masks[3] = {h_.masks[0], h_.masks[1], h_.masks[2]};
    // Without bit-field compression, 16-bit pixels are 5-5-5 and 32-bit pixels 8-8-8 with the top
    // byte unused.
    if (h_.compression != 3) {
      if (h_.bits == 16) { masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F; }
      if (h_.bits == 32) { masks[0] = 0xFF0000; masks[1] = 0xFF00; masks[2] = 0xFF; }
    }
    for (int y = 0; y < hgt; ++y) {
      // Bottom-up files store the last picture row first.
      const uint8_t* row = file.data() + h_.dataOffset + stride * (h_.topDown ? y : hgt - 1 - y);
      uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * w * (out.indexed ? 1 : 3);
      for (int x = 0; x < w; ++x) {
        switch (h_.bits) {
          // Packed indices are read from the high bits first.
          case 1: dst[x] = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
          case 4: dst[x] = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; break;
          case 8: dst[x] = row[x]; break;
          case 24: dst[x * 3] = row[x * 3 + 2]; dst[x * 3 + 1] = row[x * 3 + 1]; dst[x * 3 + 2] = row[x * 3]; break;
          default: {
            uint32_t v = h_.bits == 16 ? Le16(row + x * 2) : Le32(row + x * 4);
            dst[x * 3] = Channel(v, masks[0]);
            dst[x * 3 + 1] = Channel(v, masks[1]);
            dst[x * 3 + 2] = Channel(v, masks[2]);
          }
        }
      }
    }
    return ReadStatus::Ok();
  }

 private:
  // Run-length coded indices; rows missing at the end stay 0.
  ReadStatus Rle(const std::vector<uint8_t>& file, DecodedFrame& out) {
    // RLE4 packs two indices a byte, high nibble first, and repeated runs alternate the two.
    const bool four = h_.compression == 2;
    const int w = h_.width, hgt = h_.height;
    size_t p = h_.dataOffset;
    int x = 0, y = 0;
    auto put = [&](uint8_t v) {
      if (x < w && y < hgt) out.pixels[static_cast<size_t>(h_.topDown ? y : hgt - 1 - y) * w + x] = v;
      ++x;
    };
    // After a zero count, 0 ends the line, 1 ends the picture, 2 moves by the next two bytes, and
    // 3 or more starts a literal run.
    while (y < hgt) {
      if (p + 2 > file.size()) return ReadStatus::Truncated("the run-length data is cut short");
      uint8_t count = file[p], value = file[p + 1];
      p += 2;
      if (count) {
        for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
      } else if (value == 0) {
        x = 0; ++y;
      } else if (value == 1) {
        break;
      } else if (value == 2) {
        if (p + 2 > file.size()) return ReadStatus::Truncated("the run-length data is cut short");
        x += file[p];
        y += file[p + 1];
        p += 2;
      } else {
        // A literal RLE4 run of 5 indices takes 3 bytes, padded to 4.
        size_t bytes = four ? (value + 1) / 2 : value;
        if (p + bytes > file.size()) return ReadStatus::Truncated("the run-length data is cut short");
        for (int i = 0; i < value; ++i) put(four ? ((i & 1) ? file[p + i / 2] & 15 : file[p + i / 2] >> 4) : file[p + i]);
        p += (bytes + 1) & ~size_t{1};
      }
    }
    return ReadStatus::Ok();
  }

  std::unique_ptr<ByteSource> source_;
  BmpHeader h_;
};

}  // namespace

DecoderResult OpenBmp(std::unique_ptr<ByteSource> s) {
  uint8_t head[70] = {};
  // At least 26 bytes, through the height field, must be present; up to 70 are read and the rest
  // of `head` stays zero.
  if (s->size() < 26 || !s->ReadAt(0, head, std::min<uint64_t>(sizeof head, s->size()))) {
    return ReadStatus::Truncated("the bitmap header is cut short");
  }
  BmpHeader h;
  h.dataOffset = Le32(head + 10);
  h.headerSize = Le32(head + 14);
  // A 12-byte header is the OS/2 core header.
  if (h.headerSize == 12) {
    return ReadStatus::Unsupported("OS/2 bitmaps are not supported");
  }
  // Needs the 40-byte info header and at least 54 bytes, the two headers together.
  if (h.headerSize < 40 || s->size() < 54) {
    return ReadStatus::Corrupt("the bitmap header is not recognised");
  }
  h.width = static_cast<int32_t>(Le32(head + 18));
  h.height = static_cast<int32_t>(Le32(head + 22));
  h.bits = Le16(head + 28);
  h.compression = Le32(head + 30);
  h.coloursUsed = Le32(head + 46);
  // INT32_MIN is left negative, so CheckDimensions refuses it instead of it being negated.
  if (h.height < 0 && h.height != INT32_MIN) { h.topDown = true; h.height = -h.height; }
  // The three masks follow the 40-byte info header at 54, 58 and 62 and are read only when the
  // file is long enough to hold them.
  if (h.compression == 3 && s->size() >= 66) {
    h.masks[0] = Le32(head + 54); h.masks[1] = Le32(head + 58); h.masks[2] = Le32(head + 62);
  }
  bool bitsOk = h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
  // Compression 1 goes only with 8 bits, 2 with 4 bits, and 3 (bit fields) with 16 or 32.
  bool compressionOk = h.compression == 0 || (h.compression == 1 && h.bits == 8) ||
                       (h.compression == 2 && h.bits == 4) || (h.compression == 3 && (h.bits == 16 || h.bits == 32));
  if (!bitsOk || !compressionOk) {
    return ReadStatus::Unsupported("this kind of bitmap is not supported (" + std::to_string(h.bits) +
                                   " bits, compression " + std::to_string(h.compression) + ")");
  }
  if (ReadStatus status = CheckDimensions(h.width, h.height); !status) return status;
  return DecoderResult(std::make_unique<BmpDecoder>(std::move(s), h));
}

}  // namespace qel::graphics
