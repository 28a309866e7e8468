// Targa pictures: colour-mapped, true-colour (15/16, 24, 32 bits) and grey,
// plain or run-length coded, either origin.

#include <algorithm>

#include "qelutil/graphics/readers/frame_decoder.h"

namespace qel::graphics {
namespace {

// Keeps only the source; Frame reads and parses the whole file on every call and relies on the
// checks OpenTga made on the header.
class TgaDecoder final : public FrameDecoder {
 public:
  explicit TgaDecoder(std::unique_ptr<ByteSource> s) : source_(std::move(s)) {}

  ReadStatus Frame(uint32_t, DecodedFrame& out) override {
    std::vector<uint8_t> f;
    if (!source_->ReadAll(f) || f.size() < 18) return ReadStatus::Truncated("cannot read the file");
    // Byte 0 is the length of the ID field that is skipped, 1 the colour-map type, 2 the image
    // type; width and height are little-endian at 12 and 14, pixel bits at 16, the descriptor at
    // 17.
    const int idLength = f[0], mapType = f[1], type = f[2];
    const int w = Le16(&f[12]), h = Le16(&f[14]), bits = f[16], descriptor = f[17];
    // 15-bit pixels take two bytes, the same as 16-bit ones.
    const int pixelBytes = (bits + 7) / 8;
    size_t p = 18 + idLength;
    out.width = w;
    out.height = h;
    out.sourceBytes = static_cast<uint32_t>(f.size());
    out.palette.fill(0);
    // The low three bits of the type give the kind (1 colour-mapped, 2 true colour, 3 grey); bit 3
    // marks run-length coding.
    const int base = type & 7;
    out.indexed = base == 1 || base == 3;
    if (mapType == 1) {
      // The colour map follows the ID field; it is read even for true-colour pictures, which moves
      // p past it.
      if (ReadStatus status = ReadColourMap(f, p, out); !status) return status;
    }
    // Grey pictures get a ramp palette, so index i shows as grey level i.
    if (base == 3) for (int i = 0; i < 256; ++i) out.palette[i * 3] = out.palette[i * 3 + 1] = out.palette[i * 3 + 2] = static_cast<uint8_t>(i);
    // First entry plus map length, capped at 256; e.g. first entry 0 with 16 entries gives 16.
    out.paletteCount = base == 3 ? 256 : std::min(256, Le16(&f[3]) + Le16(&f[5]));
    const size_t count = static_cast<size_t>(w) * h;
    std::vector<uint8_t> raw(count * pixelBytes);
    if (type & 8) {
      if (ReadStatus status = ReadRuns(f, p, count, pixelBytes, raw); !status) return status;
    } else {
      if (p + raw.size() > f.size()) return ReadStatus::Truncated("the pixel data is cut short");
      std::copy_n(&f[p], raw.size(), raw.data());
    }
    out.pixels.assign(count * (out.indexed ? 1 : 3), 0);
    // With descriptor bit 5 set, rows are stored from the top; otherwise the first stored row is
    // the bottom, so output row y reads stored row h-1-y.
    const bool topDown = descriptor & 0x20;
    for (int y = 0; y < h; ++y) {
      const uint8_t* src = &raw[static_cast<size_t>(topDown ? y : h - 1 - y) * w * pixelBytes];
      uint8_t* dst = &out.pixels[static_cast<size_t>(y) * w * (out.indexed ? 1 : 3)];
      for (int x = 0; x < w; ++x) {
        // Indexed pixels take the first byte of each stored pixel.
        if (out.indexed) dst[x] = src[x * pixelBytes];
        else Colour(src + x * pixelBytes, bits, dst + x * 3);
      }
    }
    return ReadStatus::Ok();
  }

 private:
  // The colour map at `p` into the palette (entries past 255 are dropped);
  // moves `p` past it.
  static ReadStatus ReadColourMap(const std::vector<uint8_t>& f, size_t& p, DecodedFrame& out) {
    const int mapFirst = Le16(&f[3]), mapLength = Le16(&f[5]), mapBits = f[7];
    const int entryBytes = (mapBits + 7) / 8;
    // The whole map must fit before any entry is read; 256 entries of 24 bits need 768 bytes after
    // p.
    if (p + static_cast<size_t>(mapLength) * entryBytes > f.size()) return ReadStatus::Truncated("the colour map is cut short");
    for (int i = 0; i < mapLength; ++i) {
      int index = mapFirst + i;
      uint8_t rgb[3];
      Colour(&f[p + static_cast<size_t>(i) * entryBytes], mapBits, rgb);
      // Entries are placed from the first entry index on: with a first entry of 10, map entry 0
      // lands at palette index 10.
      if (index < 256) for (int c = 0; c < 3; ++c) out.palette[index * 3 + c] = rgb[c];
    }
    p += static_cast<size_t>(mapLength) * entryBytes;
    return ReadStatus::Ok();
  }

  // `count` run-length coded pixels from `p` into `raw`.
  static ReadStatus ReadRuns(const std::vector<uint8_t>& f, size_t p, size_t count, int pixelBytes,
                             std::vector<uint8_t>& raw) {
    size_t n = 0;
    while (n < count) {
      if (p >= f.size()) return ReadStatus::Truncated("the run-length data is cut short");
      uint8_t head = f[p++];
      // The header's low seven bits plus one give the run, 1 to 128; bit 7 set repeats one stored
      // pixel, clear copies that many literal pixels.
      size_t run = (head & 0x7F) + 1u;
      // A run reaching past the pixel count is cut to what is left, so raw gets exactly count
      // pixels.
      if (run > count - n) run = count - n;
      if (head & 0x80) {
        if (p + pixelBytes > f.size()) return ReadStatus::Truncated("the run-length data is cut short");
        for (size_t i = 0; i < run; ++i) std::copy_n(&f[p], pixelBytes, &raw[(n + i) * pixelBytes]);
        p += pixelBytes;
      } else {
        if (p + run * pixelBytes > f.size()) return ReadStatus::Truncated("the run-length data is cut short");
        std::copy_n(&f[p], run * pixelBytes, &raw[n * pixelBytes]);
        p += run * pixelBytes;
      }
      n += run;
    }
    return ReadStatus::Ok();
  }

  // 15- and 16-bit values are little-endian with red in bits 10-14, green 5-9, blue 0-4, each
  // scaled to 0-255 (31 gives 255, 16 gives 131); 24- and 32-bit pixels store blue, green, red,
  // and a 32-bit pixel's fourth byte is ignored.
  static void Colour(const uint8_t* p, int bits, uint8_t* rgb) {
    if (bits == 15 || bits == 16) {
      uint16_t v = Le16(p);
      rgb[0] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
      rgb[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
      rgb[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
    } else {
      rgb[0] = p[2]; rgb[1] = p[1]; rgb[2] = p[0];
    }
  }
  std::unique_ptr<ByteSource> source_;
};

}  // namespace

DecoderResult OpenTga(std::unique_ptr<ByteSource> s) {
  uint8_t h[18];
  if (!s->ReadAt(0, h, sizeof h)) return ReadStatus::Truncated("the Targa header is cut short");
  const int type = h[2], bits = h[16], base = type & 7;
  const int mapType = h[1], mapBits = h[7];
  // Accepted: 8-bit colour-mapped with a map, true colour of 15, 16, 24 or 32 bits, 8-bit grey,
  // each plain or run-length coded; a map, where present, must have 15-, 16-, 24- or 32-bit
  // entries.
  bool ok = (type & ~8) >= 1 && (type & ~8) <= 3 && mapType <= 1 &&
            ((base == 1 && bits == 8 && mapType == 1) || (base == 2 && (bits == 15 || bits == 16 || bits == 24 || bits == 32)) ||
             (base == 3 && bits == 8)) &&
            (mapType == 0 || mapBits == 15 || mapBits == 16 || mapBits == 24 || mapBits == 32);
  if (!ok) return ReadStatus::Unsupported("this kind of Targa picture is not supported");
  int w = Le16(h + 12), height = Le16(h + 14);
  if (ReadStatus status = CheckDimensions(w, height); !status) return status;
  auto d = std::make_unique<TgaDecoder>(std::move(s));
  DecoderInfo& info = d->mutableInfo();
  info.kindName = "TGA";
  info.kind = kKindTga;
  info.width = w;
  info.height = height;
  // The header's pixel size, e.g. 8 for colour-mapped pictures.
  info.depth = bits;
  return DecoderResult(std::move(d));
}

}  // namespace qel::graphics
