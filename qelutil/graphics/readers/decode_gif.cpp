// GIF pictures and animations through giflib. Frames are composed on a canvas
// the way a browser shows them (disposal methods, transparency). When every
// frame uses the global colour table the canvas stays 8-bit with that palette;
// local colour tables make the frames true colour.

#include <gif_lib.h>

#include <cstring>

#include "qelutil/graphics/readers/frame_decoder.h"

namespace qel::graphics {
namespace {

struct GifFrameInfo {
  uint32_t delay10us = 0;
};

// The read position over the whole file held in memory; giflib reaches it through UserData.
struct GifMemory {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

// Copies up to n bytes from the current position and advances it; near the end it copies fewer,
// and at the end it copies none. The return value is the number of bytes copied.
int ReadMemory(GifFileType* gif, GifByteType* dst, int n) {
  auto* m = static_cast<GifMemory*>(gif->UserData);
  size_t left = m->bytes->size() - m->at;
  size_t take = std::min(left, static_cast<size_t>(n < 0 ? 0 : n));
  if (take) std::memcpy(dst, m->bytes->data() + m->at, take);
  m->at += take;
  return static_cast<int>(take);
}

struct GifCloser {
  void operator()(GifFileType* g) const { int e; DGifCloseFile(g, &e); }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// transparent is -1 when the frame has no transparent index.
struct Control {
  int disposal = 0, transparent = -1;
  uint32_t delay10us = 0;
};

// ext points past giflib's length byte. In byte 0, bits 2–4 hold the disposal and bit 0 the
// transparency flag; bytes 1–2 hold a little-endian delay in hundredths, and byte 3 the
// transparent index. Hundredths × 1000 gives 10 µs units, so 10 (0.1 s) becomes 10000. A block
// shorter than 4 bytes leaves all defaults.
Control ReadControl(const GifByteType* ext, int length) {
  Control c;
  if (length >= 4) {
    c.disposal = (ext[0] >> 2) & 7;
    if (ext[0] & 1) c.transparent = ext[3];
    c.delay10us = (ext[1] | ext[2] << 8) * 1000u;
  }
  return c;
}

class GifDecoder final : public FrameDecoder {
 public:
  GifDecoder(std::vector<uint8_t> bytes, std::vector<Control> frames, bool indexed)
      : bytes_(std::move(bytes)), controls_(std::move(frames)), indexed_(indexed) {}
  size_t FrameCount() const { return controls_.size(); }

  // giflib reads only forward, so going back means reopening and decoding again from frame 0. An
  // 8-bit canvas is returned with the global palette. A true-colour canvas drops its alpha byte,
  // unless the last frame covered the whole picture opaquely.
  ReadStatus Frame(uint32_t index, DecodedFrame& out) override {
    if (!gif_ || index < next_) {
      if (ReadStatus status = Restart(); !status) return status;
    }
    while (next_ <= index) {
      if (ReadStatus status = DecodeNext(); !status) return status;
    }
    out.width = info_.width;
    out.height = info_.height;
    out.indexed = indexed_;
    out.palette = globalPalette_;
    out.paletteCount = globalCount_;
    out.delay10us = controls_[index].delay10us;
    // The whole file's size shared evenly among the frames, rounded down.
    out.sourceBytes = static_cast<uint32_t>(bytes_.size() / controls_.size());
    if (indexed_) {
      out.pixels = canvas_;
    } else if (wholeFrameIndexed_) {
      // A frame that covered the whole picture with its own colours keeps them.
      out.indexed = true;
      out.pixels = wholeIndices_;
      out.palette = wholePalette_;
      out.paletteCount = 256;
    } else {
      out.pixels.resize(canvas_.size() / 4 * 3);
      for (size_t i = 0, n = canvas_.size() / 4; i < n; ++i) std::memcpy(&out.pixels[i * 3], &canvas_[i * 4], 3);
    }
    return ReadStatus::Ok();
  }

  // Scans the records once; returns the frame controls, or false on bad data.
  static ReadStatus Scan(const std::vector<uint8_t>& bytes, std::vector<Control>& frames, bool& allGlobal, int& w,
                         int& h) {
    GifMemory m{&bytes};
    int e = 0;
    GifHandle gif(DGifOpen(&m, ReadMemory, &e));
    if (!gif) return ReadStatus::Unsupported(GifErrorString(e) ? GifErrorString(e) : "not a GIF file");
    w = gif->SWidth;
    h = gif->SHeight;
    allGlobal = gif->SColorMap != nullptr;
    Control pending;
    for (;;) {
      GifRecordType type;
      // A file that ends between records only lacks its trailer.
      if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) break;
      if (type == TERMINATE_RECORD_TYPE) break;
      if (type == EXTENSION_RECORD_TYPE) {
        int code;
        GifByteType* ext;
        if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return ReadStatus::Truncated("the file is cut short");
        // Only graphic control extensions are parsed; the loop below steps over the sub-blocks of
        // every extension.
        if (code == GRAPHICS_EXT_FUNC_CODE && ext) pending = ReadControl(ext + 1, ext[0]);
        while (ext) {
          if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return ReadStatus::Truncated("the file is cut short");
        }
      } else if (type == IMAGE_DESC_RECORD_TYPE) {
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return ReadStatus::Truncated("the file is cut short");
        if (gif->Image.ColorMap) allGlobal = false;
        int code;
        GifByteType* block;
        bool cut = DGifGetCode(gif.get(), &code, &block) == GIF_ERROR;
        while (!cut && block) cut = DGifGetCodeNext(gif.get(), &block) == GIF_ERROR;
        if (cut) {
          return ReadStatus::Truncated("the file is cut short in frame " + std::to_string(frames.size() + 1));
        }
        // The control applies to this image alone, and the next image starts from defaults.
        frames.push_back(pending);
        pending = Control{};
        // This stops one frame past the limit rather than reading the rest of the file.
        if (frames.size() > kMaxFrames) return ReadStatus::OutOfMemory("too many frames");
      } else {
        break;
      }
    }
    if (frames.empty()) return ReadStatus::Unsupported("the file holds no picture");
    return ReadStatus::Ok();
  }

 private:
  // The global palette is copied (up to 256 colours, the rest left zero). An 8-bit canvas starts
  // filled with the background index. A true-colour canvas starts all zero, which is transparent
  // black.
  ReadStatus Restart() {
    mem_ = GifMemory{&bytes_};
    int e = 0;
    gif_.reset(DGifOpen(&mem_, ReadMemory, &e));
    if (!gif_) return ReadStatus::Unsupported("not a GIF file");
    next_ = 0;
    globalPalette_.fill(0);
    globalCount_ = 0;
    if (gif_->SColorMap) {
      globalCount_ = std::min(256, gif_->SColorMap->ColorCount);
      for (int i = 0; i < globalCount_; ++i) {
        globalPalette_[i * 3] = gif_->SColorMap->Colors[i].Red;
        globalPalette_[i * 3 + 1] = gif_->SColorMap->Colors[i].Green;
        globalPalette_[i * 3 + 2] = gif_->SColorMap->Colors[i].Blue;
      }
    }
    background_ = gif_->SBackGroundColor & 0xFF;
    const size_t n = static_cast<size_t>(info_.width) * info_.height;
    canvas_.assign(n * (indexed_ ? 1 : 4), 0);
    if (indexed_) std::fill(canvas_.begin(), canvas_.end(), background_);
    pendingDispose_ = {};
    return ReadStatus::Ok();
  }

  // Clipped only at the picture's right and bottom edges. In true colour the value is ignored and
  // the pixels become transparent black.
  void FillRect(std::vector<uint8_t>& target, int left, int top, int w, int h, uint8_t value) {
    for (int y = top; y < top + h && y < info_.height; ++y)
      for (int x = left; x < left + w && x < info_.width; ++x) {
        size_t at = static_cast<size_t>(y) * info_.width + x;
        if (indexed_) target[at] = value;
        else std::memset(&target[at * 4], 0, 4);
      }
  }

  // The previous frame's disposal must run before this frame is read. For disposal 3 the canvas is
  // saved before painting, so the next call can put it back.
  ReadStatus DecodeNext() {
    UndoPreviousFrame();
    Control control;
    if (ReadStatus status = ReadUpToImage(control); !status) return status;
    const GifImageDesc& d = gif_->Image;
    if (d.Width <= 0 || d.Height <= 0 || d.Width > kMaxDimension || d.Height > kMaxDimension ||
        static_cast<uint64_t>(d.Width) * d.Height > kMaxPixels) {
      return ReadStatus::OutOfMemory("a frame is too large");
    }
    std::vector<uint8_t> indices(static_cast<size_t>(d.Width) * d.Height);
    if (ReadStatus status = ReadIndices(d, indices); !status) return status;
    // This copy is taken before the frame is painted, so disposal 3 restores the picture as it was
    // before this frame.
    if (control.disposal == 3) saved_ = canvas_;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif_->SColorMap;
    KeepWholeFrame(d, map, indices, control);
    PaintFrame(d, map, indices, control);
    pendingDispose_ = {control.disposal, d.Left, d.Top, d.Width, d.Height};
    ++next_;
    return ReadStatus::Ok();
  }

  // Undoes the previous frame as its disposal asks.
  void UndoPreviousFrame() {
    // Disposal 2 clears the previous frame's rectangle; disposal 3 restores the saved canvas.
    // Other values leave the canvas as it is.
    if (pendingDispose_.disposal == 2) FillRect(canvas_, pendingDispose_.left, pendingDispose_.top, pendingDispose_.w, pendingDispose_.h, background_);
    if (pendingDispose_.disposal == 3 && !saved_.empty()) canvas_ = saved_;
  }

  // Reads the records up to the next image's descriptor, taking the graphic
  // control on the way.
  ReadStatus ReadUpToImage(Control& control) {
    for (;;) {
      GifRecordType type;
      // Scan counted this image, so finding the end first means the data is cut short.
      if (DGifGetRecordType(gif_.get(), &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE) {
        return ReadStatus::Truncated("the animation is cut short");
      }
      if (type == EXTENSION_RECORD_TYPE) {
        int code;
        GifByteType* ext;
        if (DGifGetExtension(gif_.get(), &code, &ext) == GIF_ERROR) return ReadStatus::Corrupt("bad extension block");
        if (code == GRAPHICS_EXT_FUNC_CODE && ext) control = ReadControl(ext + 1, ext[0]);
        while (ext) {
          if (DGifGetExtensionNext(gif_.get(), &ext) == GIF_ERROR) return ReadStatus::Corrupt("bad extension block");
        }
        continue;
      }
      if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif_.get()) == GIF_ERROR) {
        return ReadStatus::Corrupt("bad image record");
      }
      return ReadStatus::Ok();
    }
  }

  // The image's indices in row order, interlaced rows put in their places.
  ReadStatus ReadIndices(const GifImageDesc& d, std::vector<uint8_t>& indices) {
    // Interlaced rows come in four passes: rows 0, 8, 16…; then 4, 12…; then 2, 6, 10…; then the
    // odd rows. For a height of 5 this gives 0, 4, 2, then 1 and 3.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
      for (int y = d.Interlace ? kStart[pass] : 0; y < d.Height; y += d.Interlace ? kStep[pass] : 1)
        if (DGifGetLine(gif_.get(), &indices[static_cast<size_t>(y) * d.Width], d.Width) == GIF_ERROR) {
          return ReadStatus::Truncated("the picture data is cut short");
        }
    return ReadStatus::Ok();
  }

  // A true-colour reading of a frame that covers the whole picture without
  // transparency also keeps its indices and palette as they are.
  void KeepWholeFrame(const GifImageDesc& d, const ColorMapObject* map, const std::vector<uint8_t>& indices,
                      const Control& control) {
    // This applies only in true colour, to a frame that exactly fills the picture with no
    // transparent index. Frame then returns its indices and palette instead of the RGB canvas.
    wholeFrameIndexed_ = !indexed_ && map && d.Left == 0 && d.Top == 0 && d.Width == info_.width &&
                         d.Height == info_.height && control.transparent < 0;
    if (!wholeFrameIndexed_) return;
    wholeIndices_ = indices;
    wholePalette_.fill(0);
    for (int i = 0; i < map->ColorCount && i < 256; ++i) {
      wholePalette_[i * 3] = map->Colors[i].Red;
      wholePalette_[i * 3 + 1] = map->Colors[i].Green;
      wholePalette_[i * 3 + 2] = map->Colors[i].Blue;
    }
  }

  // Paints the image's opaque pixels over the canvas.
  void PaintFrame(const GifImageDesc& d, const ColorMapObject* map, const std::vector<uint8_t>& indices,
                  const Control& control) {
    for (int y = 0; y < d.Height; ++y) {
      int cy = d.Top + y;
      if (cy < 0 || cy >= info_.height) continue;
      for (int x = 0; x < d.Width; ++x) {
        int cx = d.Left + x;
        if (cx < 0 || cx >= info_.width) continue;
        uint8_t v = indices[static_cast<size_t>(y) * d.Width + x];
        // With no transparent index (-1), no byte value matches, so every pixel is painted.
        if (v == control.transparent) continue;
        size_t at = static_cast<size_t>(cy) * info_.width + cx;
        if (indexed_) {
          canvas_[at] = v;
        } else {
          uint8_t* px = &canvas_[at * 4];
          // An index beyond the colour table's size is painted black.
          if (map && v < map->ColorCount) {
            px[0] = map->Colors[v].Red; px[1] = map->Colors[v].Green; px[2] = map->Colors[v].Blue;
          } else {
            px[0] = px[1] = px[2] = 0;
          }
          px[3] = 255;
        }
      }
    }
  }

  struct Dispose {
    int disposal = 0, left = 0, top = 0, w = 0, h = 0;
  };

  std::vector<uint8_t> bytes_;
  std::vector<Control> controls_;
  bool indexed_;
  // gif_ reads through a pointer to this member, so it lives as long as the handle.
  GifMemory mem_{nullptr};
  GifHandle gif_;
  uint32_t next_ = 0;
  std::array<uint8_t, 768> globalPalette_{};
  int globalCount_ = 0;
  uint8_t background_ = 0;
  // saved_ holds the canvas before a disposal-3 frame was painted.
  std::vector<uint8_t> canvas_, saved_;
  Dispose pendingDispose_;
  bool wholeFrameIndexed_ = false;
  std::vector<uint8_t> wholeIndices_;
  std::array<uint8_t, 768> wholePalette_{};
};

}  // namespace

// The whole file is read into memory and scanned once. The decoder stays 8-bit only when every
// frame uses the global table. A frame's zero delay becomes 10000 (0.1 s), and a single picture
// has no delay and no frame delays.
DecoderResult OpenGif(std::unique_ptr<ByteSource> s) {
  std::vector<uint8_t> bytes;
  if (!s->ReadAll(bytes)) return ReadStatus::Truncated("cannot read the file");
  std::vector<Control> frames;
  bool allGlobal = false;
  int w = 0, h = 0;
  if (ReadStatus status = GifDecoder::Scan(bytes, frames, allGlobal, w, h); !status) return status;
  if (ReadStatus status = CheckDimensions(w, h); !status) return status;
  uint32_t delay = frames[0].delay10us;
  std::vector<uint32_t> delays;
  for (const Control& c : frames) delays.push_back(c.delay10us ? c.delay10us : 10000);
  auto d = std::make_unique<GifDecoder>(std::move(bytes), std::move(frames), allGlobal);
  DecoderInfo& info = d->mutableInfo();
  info.kindName = "GIF";
  info.kind = kKindGif;
  info.width = w;
  info.height = h;
  info.depth = 8;
  info.frameCount = static_cast<uint32_t>(d->FrameCount());
  info.delay10us = info.frameCount > 1 ? (delay ? delay : 10000) : 0;
  if (info.frameCount > 1) info.frameDelays = std::move(delays);
  return DecoderResult(std::move(d));
}

}  // namespace qel::graphics
