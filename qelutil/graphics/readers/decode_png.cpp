// PNG pictures and animated PNG. A still PNG is one frame. An animation's
// frames are rebuilt as still PNGs (header with the frame's size, the shared
// palette chunks, the frame's data as IDAT) and composed on a canvas with the
// frame's dispose and blend rules. Palette animations whose transparency is
// all-or-nothing stay 8-bit; all others become true colour.

#include <cstring>

#include "qelutil/graphics/png_chunks.h"
#include "qelutil/graphics/readers/frame_decoder.h"

namespace qel::graphics {
namespace {

// One animation frame from its fcTL: its rectangle on the canvas, delay fraction, dispose and
// blend rules, and the chunks holding its data.
struct ApngFrame {
  uint32_t width = 0, height = 0, left = 0, top = 0;
  uint16_t delayNum = 0, delayDen = 0;
  uint8_t dispose = 0, blend = 0;
  std::vector<PngChunk> data;  // IDAT or fdAT chunks
  // True when the frame's fcTL came before the first IDAT, so its data is the IDAT stream;
  // otherwise its data is fdAT chunks, each starting with a 4-byte sequence number.
  bool fromIdat = false;
};

// Keeps the whole file and its chunk list; animation frames are painted in order on canvas_, so
// frame n needs frames 0 to n applied. An indexed canvas holds one palette index per pixel, any
// other RGBA.
class PngDecoder final : public FrameDecoder {
 public:
  PngDecoder(std::vector<uint8_t> file, std::vector<PngChunk> chunks, std::vector<ApngFrame> frames, bool indexed)
      : file_(std::move(file)), chunks_(std::move(chunks)), frames_(std::move(frames)), indexed_(indexed) {}

  ReadStatus Frame(uint32_t index, DecodedFrame& out) override {
    // No frame list means a still picture, decoded whole on every call.
    if (frames_.empty()) return Still(out);
    // Going back, or the first call, restarts from a cleared canvas, since painting cannot be
    // undone; reading forward applies only the frames after the last one shown.
    if (index < next_ || canvas_.empty()) {
      next_ = 0;
      canvas_.assign(static_cast<size_t>(info_.width) * info_.height * (indexed_ ? 1 : 4), 0);
      // An indexed canvas starts at the first fully clear palette entry, not at index 0.
      if (indexed_) std::fill(canvas_.begin(), canvas_.end(), clearIndex_);
      previous_.clear();
      lastDispose_ = 0;
    }
    while (next_ <= index) {
      if (ReadStatus status = Compose(frames_[next_]); !status) return status;
      ++next_;
    }
    const ApngFrame& f = frames_[index];
    out.width = info_.width;
    out.height = info_.height;
    out.indexed = indexed_;
    std::memcpy(out.palette.data(), palette_, 768);
    out.paletteCount = paletteCount_;
    uint32_t den = f.delayDen ? f.delayDen : 100;
    // Seconds num/den times 100000 gives 10-microsecond units; a zero denominator is read as 100,
    // so 5/0 gives 5000 and 1/10 gives 10000.
    out.delay10us = static_cast<uint32_t>(uint64_t{f.delayNum} * 100000 / den);
    out.sourceBytes = 0;
    // Counts only the frame's own data chunks.
    for (const PngChunk& c : f.data) out.sourceBytes += c.length;
    if (indexed_) {
      out.pixels = canvas_;
    } else {
      const size_t n = canvas_.size() / 4;
      out.pixels.resize(n * 3);
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) out.pixels[i * 3 + c] = static_cast<uint8_t>(canvas_[i * 4 + c] * canvas_[i * 4 + 3] / 255);
    }
    return ReadStatus::Ok();
  }

 private:
  // Decodes the whole file every call, with no canvas.
  ReadStatus Still(DecodedFrame& out) {
    PngPicture pic;
    if (ReadStatus status = DecodePngMemory(file_, pic); !status) return status;
    Export(pic, out);
    out.sourceBytes = static_cast<uint32_t>(file_.size());
    return ReadStatus::Ok();
  }

  // Copies a decoded picture into the frame, flattening true colour RGBA onto black the same way
  // Frame does.
  static void Export(const PngPicture& pic, DecodedFrame& out) {
    out.width = pic.width;
    out.height = pic.height;
    out.indexed = pic.indexed;
    out.palette.fill(0);
    std::memcpy(out.palette.data(), pic.palette, 768);
    out.paletteCount = pic.paletteCount;
    if (pic.indexed) {
      out.pixels = pic.pixels;
    } else {
      const size_t n = pic.pixels.size() / 4;
      out.pixels.resize(n * 3);
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) out.pixels[i * 3 + c] = static_cast<uint8_t>(pic.pixels[i * 4 + c] * pic.pixels[i * 4 + 3] / 255);
    }
  }

  // Builds the still PNG of one animation frame.
  std::vector<uint8_t> Rebuild(const ApngFrame& f) const {
    // The IHDR is copied from the file's own header and its first eight bytes, width and height,
    // are replaced by the frame's size; bit depth, colour type and the rest stay.
    std::vector<uint8_t> png(kPngSignature, kPngSignature + 8);
    std::vector<uint8_t> ihdr(file_.begin() + chunks_[0].dataAt, file_.begin() + chunks_[0].dataAt + 13);
    std::vector<uint8_t> size;
    PutBe32(size, f.width);
    PutBe32(size, f.height);
    std::copy(size.begin(), size.end(), ihdr.begin());
    AppendPngChunk(png, "IHDR", ihdr.data(), ihdr.size());
    // Every PLTE and tRNS is copied, so indexed frames decode with the shared palette and
    // transparency.
    for (const PngChunk& c : chunks_)
      if (c.type == "PLTE" || c.type == "tRNS") AppendPngChunk(png, c.type.c_str(), &file_[c.dataAt], c.length);
    for (const PngChunk& c : f.data) {
      // An fdAT body starts with a 4-byte sequence number that IDAT lacks; the rest continues the
      // compressed stream, so only that part goes into the IDAT.
      size_t skip = f.fromIdat ? 0 : 4;
      if (c.length >= skip) AppendPngChunk(png, "IDAT", &file_[c.dataAt + skip], c.length - skip);
    }
    AppendPngChunk(png, "IEND", nullptr, 0);
    return png;
  }

  // Applies the previous frame's disposal, decodes this frame as a still PNG, paints it on the
  // canvas at its offset, then records its dispose rule and rectangle for the next call.
  ReadStatus Compose(const ApngFrame& f) {
    const int W = info_.width;
    // The previous frame's disposal.
    if (lastDispose_ == 1) {
      for (uint32_t y = lastRect_[1]; y < lastRect_[1] + lastRect_[3]; ++y)
        for (uint32_t x = lastRect_[0]; x < lastRect_[0] + lastRect_[2]; ++x) {
          size_t at = static_cast<size_t>(y) * W + x;
          if (indexed_) canvas_[at] = clearIndex_;
          else std::memset(&canvas_[at * 4], 0, 4);
        }
    } else if (lastDispose_ == 2 && !previous_.empty()) {
      canvas_ = previous_;
    }
    PngPicture pic;
    if (ReadStatus status = DecodePngMemory(Rebuild(f), pic); !status) return status;
    // The loop below indexes pic.pixels by f.width and f.height, so a decoded picture of any other
    // size is refused first.
    if (pic.width != static_cast<int>(f.width) || pic.height != static_cast<int>(f.height)) {
      return ReadStatus::Corrupt("a frame does not match its size");
    }
    // Saved before painting, so the next call can restore the canvas without this frame.
    if (f.dispose == 2) previous_ = canvas_;
    for (uint32_t y = 0; y < f.height; ++y)
      for (uint32_t x = 0; x < f.width; ++x) {
        size_t at = static_cast<size_t>(y + f.top) * W + (x + f.left);
        size_t from = static_cast<size_t>(y) * f.width + x;
        if (indexed_) {
          uint8_t v = pic.pixels[from];
          // With blend 1 on an indexed canvas a fully clear index keeps the canvas pixel; indexed
          // canvases only come from palettes whose alpha is all-or-nothing, so keep or replace is
          // the whole blend.
          if (f.blend == 1 && pic.alpha[v] == 0) continue;
          canvas_[at] = v;
        } else {
          uint8_t rgba[4];
          if (pic.indexed) {
            uint8_t v = pic.pixels[from];
            rgba[0] = pic.palette[v * 3]; rgba[1] = pic.palette[v * 3 + 1]; rgba[2] = pic.palette[v * 3 + 2];
            rgba[3] = pic.alpha[v];
          } else {
            std::memcpy(rgba, &pic.pixels[from * 4], 4);
          }
          uint8_t* dst = &canvas_[at * 4];
          // Blend 0 or an opaque pixel replaces the canvas pixel; under blend 1 a fully clear
          // pixel leaves it as it is.
          if (f.blend == 0 || rgba[3] == 255) {
            std::memcpy(dst, rgba, 4);
          } else if (rgba[3]) {
            // "Over" in straight alpha.
            int a = rgba[3], b = dst[3] * (255 - a) / 255, outA = a + b;
            for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>((rgba[c] * a + dst[c] * b) / outA);
            dst[3] = static_cast<uint8_t>(outA);
          }
        }
      }
    lastDispose_ = f.dispose;
    // Left, top, width, height of the frame just painted, for the next call's disposal.
    lastRect_[0] = f.left; lastRect_[1] = f.top; lastRect_[2] = f.width; lastRect_[3] = f.height;
    return ReadStatus::Ok();
  }

 public:
  // Set by OpenPng from ReadPalette after construction; copied into every animation frame.
  uint8_t palette_[768] = {};
  int paletteCount_ = 0;
  // First palette entry with alpha 0, used to clear indexed canvases; 0 when there is none.
  uint8_t clearIndex_ = 0;

 private:
  std::vector<uint8_t> file_;
  std::vector<PngChunk> chunks_;
  std::vector<ApngFrame> frames_;
  bool indexed_;
  // Index of the next frame to paint; frames below it are already on canvas_.
  uint32_t next_ = 0;
  std::vector<uint8_t> canvas_, previous_;
  uint8_t lastDispose_ = 0;
  uint32_t lastRect_[4] = {};
};

// Bytes 0 to 3 of the fcTL body (its sequence number) are skipped; then come width, height, x and
// y as 32-bit big-endian, the delay fraction as two 16-bit values, and the dispose and blend
// bytes.
ReadStatus ReadFrameControl(const std::vector<uint8_t>& file, const PngChunk& c, uint32_t canvasW, uint32_t canvasH,
                            ApngFrame& f) {
  if (c.length < 26) return ReadStatus::Corrupt("a frame control chunk is too short");
  const uint8_t* p = &file[c.dataAt];
  f.width = Be32(p + 4);
  f.height = Be32(p + 8);
  f.left = Be32(p + 12);
  f.top = Be32(p + 16);
  f.delayNum = static_cast<uint16_t>(p[20] << 8 | p[21]);
  f.delayDen = static_cast<uint16_t>(p[22] << 8 | p[23]);
  f.dispose = p[24];
  f.blend = p[25];
  // Comparing width with canvasW - left avoids overflow in left + width; on a canvas 100 wide,
  // left 90 with width 20 fails since 20 > 10.
  if (f.width == 0 || f.height == 0 || f.left > canvasW || f.top > canvasH || f.width > canvasW - f.left ||
      f.height > canvasH - f.top || f.dispose > 2 || f.blend > 1) {
    return ReadStatus::Corrupt("a frame lies outside the picture");
  }
  return ReadStatus::Ok();
}

// The animation's frames (empty for a still picture, or for an animation
// whose only frame is the default image), with their data chunks.
ReadStatus CollectApngFrames(const std::vector<uint8_t>& file, const std::vector<PngChunk>& chunks, uint32_t w,
                             uint32_t h, std::vector<ApngFrame>& frames) {
  bool animated = false, seenIdat = false;
  ApngFrame* current = nullptr;
  for (const PngChunk& c : chunks) {
    // acTL counts only before the first IDAT; until it is seen every chunk is skipped, and a file
    // without one gets no frame list.
    if (c.type == "acTL" && !seenIdat) animated = true;
    if (!animated) continue;
    if (c.type == "fcTL") {
      frames.emplace_back();
      if (ReadStatus status = ReadFrameControl(file, c, w, h, frames.back()); !status) return status;
      // An fcTL before any IDAT describes the default image, so the frame's data is the IDAT
      // chunks.
      frames.back().fromIdat = !seenIdat;
      current = &frames.back();
      if (frames.size() > kMaxFrames) return ReadStatus::OutOfMemory("too many frames");
    } else if (c.type == "IDAT") {
      seenIdat = true;
      // IDAT goes to a frame only when that frame's fcTL came first; otherwise the default image
      // is not part of the animation.
      if (current && current->fromIdat) current->data.push_back(c);
    } else if (c.type == "fdAT") {
      if (current && !current->fromIdat) current->data.push_back(c);
    }
  }
  while (!frames.empty() && frames.back().data.empty()) frames.pop_back();
  for (const ApngFrame& f : frames)
    if (f.data.empty()) return ReadStatus::Corrupt("an animation frame has no data");
  // A frame taken from the default image must fill the canvas from 0,0.
  if (animated && !frames.empty() && frames[0].fromIdat && (frames[0].width != w || frames[0].height != h || frames[0].left || frames[0].top)) {
    return ReadStatus::Corrupt("the first frame must cover the picture");
  }
  // A single frame that is the default image decodes the same as the still file.
  if (frames.size() == 1 && frames[0].fromIdat) frames.clear();  // just a still picture
  return ReadStatus::Ok();
}

// The palette of an indexed picture, and its first fully clear entry; a
// partly transparent entry makes the picture read as true colour.
struct PngPalette {
  bool indexed = false;
  uint8_t colours[768] = {};
  int count = 0;
  uint8_t clearIndex = 0;
};

// Colour type 3 marks a palette picture; tRNS of other colour types is ignored. A 600-byte PLTE
// gives 200 colours; any beyond 256 are ignored.
PngPalette ReadPalette(const std::vector<uint8_t>& file, const std::vector<PngChunk>& chunks, int colour) {
  PngPalette p;
  p.indexed = colour == 3;
  bool clearFound = false;
  for (const PngChunk& c : chunks) {
    if (c.type == "PLTE") {
      p.count = static_cast<int>(std::min<uint32_t>(c.length / 3, 256));
      std::memcpy(p.colours, &file[c.dataAt], static_cast<size_t>(p.count) * 3);
    }
    if (c.type == "tRNS" && colour == 3) {
      for (uint32_t i = 0; i < c.length && i < 256; ++i) {
        uint8_t a = file[c.dataAt + i];
        if (a != 0 && a != 255) p.indexed = false;
        // Only the first entry with alpha 0 becomes the clear index.
        if (a == 0 && !clearFound) { p.clearIndex = static_cast<uint8_t>(i); clearFound = true; }
      }
    }
  }
  return p;
}

// A frame's display time in 10-microsecond units (a zero delay shows 0.1 s).
uint32_t FrameDelay10us(const ApngFrame& f) {
  // e.g. 3/0 reads as 3/100, giving 3000.
  const uint32_t den = f.delayDen ? f.delayDen : 100;
  const uint32_t d = static_cast<uint32_t>(uint64_t{f.delayNum} * 100000 / den);
  return d ? d : 10000;
}

}  // namespace

DecoderResult OpenPng(std::unique_ptr<ByteSource> s) {
  std::vector<uint8_t> file;
  if (!s->ReadAll(file)) return ReadStatus::Truncated("cannot read the file");
  std::vector<PngChunk> chunks;
  // Failing to split the chunks, having none, or lacking a 13-byte IHDR first are all reported as
  // Truncated.
  if (!SplitPngChunks(file, chunks) || chunks.empty() || chunks[0].type != "IHDR" || chunks[0].length != 13) {
    return ReadStatus::Truncated("the PNG chunks are broken or cut short");
  }
  const uint8_t* ihdr = &file[chunks[0].dataAt];
  const uint32_t w = Be32(ihdr), h = Be32(ihdr + 4);
  // Bit depth and colour type are IHDR bytes 8 and 9.
  const int depth = ihdr[8], colour = ihdr[9];
  if (ReadStatus status = CheckDimensions(w, h); !status) return status;
  std::vector<ApngFrame> frames;
  if (ReadStatus status = CollectApngFrames(file, chunks, w, h, frames); !status) return status;
  const PngPalette palette = ReadPalette(file, chunks, colour);
  const uint32_t frameCount = frames.empty() ? 1 : static_cast<uint32_t>(frames.size());
  std::vector<uint32_t> delays;
  for (const ApngFrame& f : frames) delays.push_back(FrameDelay10us(f));
  // A still picture reports delay 0, an animation its first frame's delay.
  const uint32_t delay10us = frames.empty() ? 0 : delays[0];
  auto d = std::make_unique<PngDecoder>(std::move(file), std::move(chunks), std::move(frames), palette.indexed);
  std::memcpy(d->palette_, palette.colours, sizeof palette.colours);
  d->paletteCount_ = palette.count;
  d->clearIndex_ = palette.clearIndex;
  DecoderInfo& info = d->mutableInfo();
  info.kindName = "PNG";
  info.kind = kKindPng;
  info.width = static_cast<int>(w);
  info.height = static_cast<int>(h);
  // Samples per pixel by colour type: grey 1, RGB 3, palette 1, grey with alpha 2, RGBA 4; types 1
  // and 5 give 0. 8-bit RGBA gives 32, and types above 6 report 8.
  static const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
  info.depth = colour <= 6 ? depth * channels[colour] : 8;
  info.frameCount = frameCount;
  info.delay10us = delay10us;
  // Per-frame delays are kept only when there is more than one frame.
  if (frameCount > 1) info.frameDelays = std::move(delays);
  return DecoderResult(std::move(d));
}

}  // namespace qel::graphics
