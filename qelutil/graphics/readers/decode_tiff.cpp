// TIFF pictures through libtiff; every directory of a multi-page file is a
// frame. 8-bit palette pages keep their indices; all others go through
// libtiff's RGBA reader.

#include <tiffio.h>

#include <cstring>
#include <string>

#include "qelutil/graphics/readers/frame_decoder.h"
#include "qelutil/graphics/tiff_memory.h"

namespace qel::graphics {
namespace {

constexpr uint32_t kMaxTiffBitsPerPixel = 64;

// No picture we can show has more than 64 bits a pixel; a page that claims
// thousands of samples would make libtiff ask for gigabytes of line buffer
// before the first byte is decoded.
ReadStatus PixelSizeSupported(uint16_t bits, uint16_t samples) {
  // 16 bits by 4 samples gives 64 and passes, 16 by 5 gives 80 and is refused; widening to 32 bits
  // keeps the product of two 16-bit values from overflowing.
  const uint32_t bitsPerPixel = static_cast<uint32_t>(bits) * samples;
  if (bitsPerPixel <= kMaxTiffBitsPerPixel) return ReadStatus::Ok();
  return ReadStatus::Unsupported("unsupported TIFF page: " + std::to_string(bitsPerPixel) + " bits per pixel");
}

// Holds the whole file in memory_ and a libtiff handle over it; Open must succeed before Frame is
// called. Frame selects its page's directory on each call, so pages can be read in any order.
class TiffDecoder final : public FrameDecoder {
 public:
  explicit TiffDecoder(std::vector<uint8_t> file) : memory_(std::move(file)) {}

  ReadStatus Open() {
    // A change in TiffErrorCount between here and the check below counts as damage, whether or not
    // the libtiff calls returned a failure.
    const int errorsBefore = TiffErrorCount();
    tiff_.reset(OpenTiffMemory(memory_, "r"));
    if (!tiff_) return ReadStatus::Unsupported("not a TIFF file");
    uint32_t pages = 0;
    // Counts directories by walking the chain; stopping with OutOfMemory past kMaxFrames also
    // bounds a chain that never ends.
    do {
      if (++pages > kMaxFrames) return ReadStatus::OutOfMemory("too many pages");
    } while (TIFFReadDirectory(tiff_.get()));
    uint32_t w = 0, h = 0;
    // The walk leaves the handle on the last page; the size and depth reported are those of the
    // first.
    TIFFSetDirectory(tiff_.get(), 0);
    TIFFGetField(tiff_.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff_.get(), TIFFTAG_IMAGELENGTH, &h);
    if (ReadStatus status = CheckDimensions(w, h); !status) return status;
    uint16_t bits = 8, samples = 1;
    TIFFGetFieldDefaulted(tiff_.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff_.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (TiffErrorCount() != errorsBefore || memory_.shortRead) return ReadStatus::Truncated("the file is damaged or cut short");
    if (ReadStatus status = PixelSizeSupported(bits, samples); !status) return status;
    info_.kindName = "TIFF";
    info_.kind = kKindTiff;
    info_.width = static_cast<int>(w);
    info_.height = static_cast<int>(h);
    info_.depth = static_cast<int>(bits * samples);
    info_.frameCount = pages;
    return ReadStatus::Ok();
  }

  ReadStatus Frame(uint32_t index, DecodedFrame& out) override {
    TIFF* t = tiff_.get();
    const int errorsBefore = TiffErrorCount();
    if (ReadStatus status = ReadPage(t, index, out); !status) return status;
    if (TiffErrorCount() != errorsBefore || memory_.shortRead) return ReadStatus::Truncated("the page is damaged or cut short");
    return ReadStatus::Ok();
  }

 private:
  ReadStatus ReadPage(TIFF* t, uint32_t index, DecodedFrame& out) {
    // Each call selects its own page, so the result does not depend on the order of calls.
    if (!TIFFSetDirectory(t, static_cast<tdir_t>(index))) return ReadStatus::Corrupt("a page cannot be read");
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    if (ReadStatus status = CheckDimensions(w, h); !status) return status;
    uint16_t bits = 8, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    if (ReadStatus status = PixelSizeSupported(bits, samples); !status) return status;
    // Checked before any decoding, so a cut strip is reported rather than left partly blank.
    if (ReadStatus status = PiecesInsideFile(t); !status) return status;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    // The file's size shared evenly among pages, e.g. 900000 bytes over 3 pages gives 300000 each.
    out.sourceBytes = static_cast<uint32_t>(memory_.bytes.size() / std::max<uint32_t>(1, info_.frameCount));
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    // Only stripped 8-bit single-sample palette pages keep indices; tiled ones take the RGBA path,
    // since TIFFReadScanline does not read tiles.
    if (photometric == PHOTOMETRIC_PALETTE && bits == 8 && samples == 1 && !TIFFIsTiled(t) &&
        TIFFGetField(t, TIFFTAG_COLORMAP, &red, &green, &blue)) {
      out.indexed = true;
      out.paletteCount = 256;
      for (int i = 0; i < 256; ++i) {
        // TIFF colour maps hold 16-bit values; the high byte is kept, so 65535 gives 255 and
        // 0x80FF gives 128.
        out.palette[i * 3] = static_cast<uint8_t>(red[i] >> 8);
        out.palette[i * 3 + 1] = static_cast<uint8_t>(green[i] >> 8);
        out.palette[i * 3 + 2] = static_cast<uint8_t>(blue[i] >> 8);
      }
      return ReadIndexedLines(t, w, h, out);
    }
    return ReadAsRgb(t, w, h, out);
  }

  // Every strip or tile must lie inside the file: libtiff leaves a cut one
  // partly undecoded without saying so.
  ReadStatus PiecesInsideFile(TIFF* t) const {
    const uint32_t pieces = TIFFIsTiled(t) ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    for (uint32_t i = 0; i < pieces; ++i) {
      int err = 0;
      // err is shared by both calls, so either failing sets it.
      uint64_t offset = TIFFGetStrileOffsetWithErr(t, i, &err);
      uint64_t bytes = TIFFGetStrileByteCountWithErr(t, i, &err);
      // bytes is compared with the room left after offset, so offset + bytes cannot overflow; a
      // zero byte count also counts as cut.
      if (err || bytes == 0 || offset > memory_.bytes.size() || bytes > memory_.bytes.size() - offset) {
        return ReadStatus::Truncated("the picture data is cut short");
      }
    }
    return ReadStatus::Ok();
  }

  // An 8-bit palette page's indices, line by line.
  static ReadStatus ReadIndexedLines(TIFF* t, uint32_t w, uint32_t h, DecodedFrame& out) {
    // A line must hold at least one byte per pixel, as w bytes are copied from each.
    if (static_cast<uint64_t>(TIFFScanlineSize64(t)) < w) return ReadStatus::Corrupt("bad line size");
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize64(t)));
    out.pixels.assign(static_cast<size_t>(w) * h, 0);
    for (uint32_t y = 0; y < h; ++y) {
      // Lines are read in order from row 0, which libtiff needs for compressed strips.
      if (TIFFReadScanline(t, line.data(), y, 0) < 0) return ReadStatus::Truncated("the picture data is cut short");
      std::memcpy(&out.pixels[static_cast<size_t>(y) * w], line.data(), w);
    }
    return ReadStatus::Ok();
  }

  // Any other page, through libtiff's RGBA reading.
  static ReadStatus ReadAsRgb(TIFF* t, uint32_t w, uint32_t h, DecodedFrame& out) {
    std::vector<uint32_t> rgba(static_cast<size_t>(w) * h);
    char message[1024] = {};
    // libtiff fills message with its reason when the page cannot be converted.
    if (!TIFFRGBAImageOK(t, message)) return ReadStatus::Unsupported(std::string("unsupported TIFF page: ") + message);
    // Top-left orientation puts row 0 at the start of the buffer, as every other path here does.
    if (!TIFFReadRGBAImageOriented(t, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
      return ReadStatus::Truncated("the picture data is cut short or corrupt");
    }
    out.indexed = false;
    out.paletteCount = 0;
    out.pixels.resize(rgba.size() * 3);
    // TIFFGetR, TIFFGetG and TIFFGetB unpack each 32-bit value; the alpha byte is dropped.
    for (size_t i = 0; i < rgba.size(); ++i) {
      out.pixels[i * 3] = static_cast<uint8_t>(TIFFGetR(rgba[i]));
      out.pixels[i * 3 + 1] = static_cast<uint8_t>(TIFFGetG(rgba[i]));
      out.pixels[i * 3 + 2] = static_cast<uint8_t>(TIFFGetB(rgba[i]));
    }
    return ReadStatus::Ok();
  }

  // Declared before tiff_, so the handle that reads from it is destroyed first.
  TiffMemory memory_;
  TiffHandle tiff_;
};

}  // namespace

DecoderResult OpenTiff(std::unique_ptr<ByteSource> s) {
  std::vector<uint8_t> file;
  if (!s->ReadAll(file)) return ReadStatus::Truncated("cannot read the file");
  auto d = std::make_unique<TiffDecoder>(std::move(file));
  // Open reads all directories now; on failure the decoder is discarded and only the status
  // returned.
  if (ReadStatus status = d->Open(); !status) return status;
  return DecoderResult(std::move(d));
}

}  // namespace qel::graphics
