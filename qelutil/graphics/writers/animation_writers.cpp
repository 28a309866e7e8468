// The writers of animations and films: flic, GIF, PNG (animated when several
// frames), AVI.

#include <gif_lib.h>

#include <cstring>

#include "qelutil/byte_writer.h"
#include "qelutil/graphics/palette_builder.h"
#include "qelutil/graphics/png_chunks.h"
#include "qelutil/graphics/writers/animation_writers.h"
#include "qelutil/graphics/writers/output_file.h"
#include "qelutil/graphics/writers/qel_oflic.h"

namespace qel::graphics {

// Indexed input has its rows copied without the stride padding. RGB input is quantised to at most
// 256 colours; if Make or Remap fails, the palette stays cleared.
void MakeIndexed(const StillPicture& in, IndexedCopy& out) {
  // Computed in size_t so that a large width times height does not overflow int.
  const size_t n = static_cast<size_t>(in.width) * in.height;
  out.pixels.resize(n);
  std::memset(out.palette, 0, 768);
  if (in.indexed) {
    for (int y = 0; y < in.height; ++y)
      std::memcpy(&out.pixels[static_cast<size_t>(y) * in.width], in.pixels + static_cast<size_t>(y) * in.stride, in.width);
    std::memcpy(out.palette, in.palette, 768);
  } else {
    std::vector<uint8_t> rgb = ExpandToRgb(in);
    PaletteMaker maker(256, true);
    maker.Add(rgb.data(), in.width, in.height);
    if (maker.Make() && maker.Remap(rgb.data(), in.width, in.height, out.pixels.data()))
      std::memcpy(out.palette, maker.entries().data(), std::min<size_t>(768, maker.entries().size()));
  }
  // The picture points into `out`'s own vectors, with stride equal to width because the rows are
  // packed. It stays valid only while `out` lives and its pixels are not resized.
  out.picture = {in.width, in.height, true, out.pixels.data(), in.width, out.palette};
}

namespace {

using qel::Put16;
using qel::Put32;
using qel::PutTag;
using qel::Set32;

// ---- flic ----------------------------------------------------------------

class FlicWriter final : public FramesWriter {
 public:
  explicit FlicWriter(QelOFlic* f) : flic_(f) {}
  // Finish sets flic_ to null, so this abort only runs for a flic that was never finished.
  ~FlicWriter() override {
    if (flic_) QelOFlicAbort(flic_);
  }
  bool Frame(const StillPicture& picture, uint32_t) override {
    IndexedCopy c;
    MakeIndexed(picture, c);
    // The delay argument is unused because the flic's speed was fixed when it was created.
    return QelOFlicPutNext(flic_, c.pixels.data(), c.palette, picture.width);
  }
  bool Finish(bool keep) override {
    // flic_ is cleared first so the destructor cannot close or abort the same flic again.
    QelOFlic* f = flic_;
    flic_ = nullptr;
    if (!keep) {
      QelOFlicAbort(f);
      return false;
    }
    return QelOFlicClose(f);
  }

 private:
  QelOFlic* flic_;
};

// ---- GIF -----------------------------------------------------------------

int GifOutput(GifFileType* gif, const GifByteType* data, int n) {
  // libgif treats a return short of `n` as a write error, so an OutputFile failure shows up as a
  // libgif failure.
  auto* file = static_cast<OutputFile*>(gif->UserData);
  file->Write(data, static_cast<size_t>(n));
  return file->failed() ? 0 : n;
}

class GifWriter final : public FramesWriter {
 public:
  GifWriter(const WriterSetup& setup) : setup_(setup) {}
  ~GifWriter() override { Close(); }

  bool Open() {
    if (!file_.Create(setup_.path)) return false;
    int e = 0;
    // The libgif error code in `e` is not inspected; a null handle is the only failure test.
    gif_ = EGifOpen(&file_, GifOutput, &e);
    return gif_ != nullptr;
  }

  bool Frame(const StillPicture& picture, uint32_t delay10us) override {
    if (!gif_) return false;
    IndexedCopy c;
    MakeIndexed(picture, c);
    // A colour map is built for every frame and freed at the end of Frame on every path after this
    // check.
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (!map) return false;
    for (int i = 0; i < 256; ++i) map->Colors[i] = {c.palette[i * 3], c.palette[i * 3 + 1], c.palette[i * 3 + 2]};
    bool ok = true;
    // The first frame writes the screen descriptor, using its palette as the global colour table
    // and remembering that palette in global_.
    if (frames_ == 0) {
      std::memcpy(global_, c.palette, 768);
      EGifSetGifVersion(gif_, true);
      ok = EGifPutScreenDesc(gif_, setup_.width, setup_.height, 8, 0, map) != GIF_ERROR;
      if (ok && setup_.frameCount > 1) {
        // The NETSCAPE2.0 block is sub-block 1 followed by a 16-bit loop count of 0, which means
        // loop forever.
        static const GifByteType loop[3] = {1, 0, 0};
        ok = EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
             EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_ERROR &&
             EGifPutExtensionBlock(gif_, 3, loop) != GIF_ERROR && EGifPutExtensionTrailer(gif_) != GIF_ERROR;
      }
    }
    if (ok && setup_.frameCount > 1) {
      // The delay goes from 10-µs units to GIF hundredths, rounded: 15000 (0.15 s) gives (15000 +
      // 500) / 1000 = 15. It is clamped to the 16-bit field.
      uint32_t hundredths = (delay10us + 500) / 1000;
      GraphicsControlBlock gcb{};
      gcb.DisposalMode = DISPOSE_DO_NOT;
      gcb.DelayTime = static_cast<int>(std::min<uint32_t>(hundredths, 65535));
      gcb.TransparentColor = NO_TRANSPARENT_COLOR;
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, ext) != GIF_ERROR;
    }
    // A later frame gets a local colour table only when its palette differs from the global one.
    // The first frame always uses the global table.
    const bool local = frames_ > 0 && std::memcmp(global_, c.palette, 768) != 0;
    ok = ok && EGifPutImageDesc(gif_, 0, 0, setup_.width, setup_.height, false, local ? map : nullptr) != GIF_ERROR;
    for (int y = 0; ok && y < setup_.height; ++y)
      ok = EGifPutLine(gif_, &c.pixels[static_cast<size_t>(y) * setup_.width], setup_.width) != GIF_ERROR;
    GifFreeMapObject(map);
    // The frame is counted even when writing it failed; Finish requires at least one counted
    // frame.
    ++frames_;
    return ok && !file_.failed();
  }

  bool Finish(bool keep) override {
    // The file is kept only if libgif closed cleanly and at least one frame was written; otherwise
    // it is discarded and false is returned.
    bool ok = Close() && frames_ > 0;
    if (!keep || !ok) {
      file_.Discard();
      return false;
    }
    return file_.Commit();
  }

 private:
  bool Close() {
    // Returns true when already closed, which lets both Finish and the destructor call it.
    if (!gif_) return true;
    int e = 0;
    bool ok = EGifCloseFile(gif_, &e) != GIF_ERROR;
    gif_ = nullptr;
    return ok && !file_.failed();
  }
  WriterSetup setup_;
  OutputFile file_;
  GifFileType* gif_ = nullptr;
  int frames_ = 0;
  uint8_t global_[768] = {};
};

// ---- PNG and animated PNG ------------------------------------------------

// Frames are kept as still PNGs in memory (compressed) until the end, when it
// is known whether one palette serves them all (an 8-bit animation) or the
// animation must be true colour.
class PngWriter final : public FramesWriter {
 public:
  explicit PngWriter(const WriterSetup& setup) : setup_(setup) {}

  // Each frame is encoded to a complete PNG at once, keeping its palette for the same-palette test
  // and its own delay.
  bool Frame(const StillPicture& picture, uint32_t delay10us) override {
    Stored s;
    s.indexed = picture.indexed;
    if (picture.indexed) std::memcpy(s.palette, picture.palette, 768);
    std::string error;
    if (!EncodeStill(StillFormat::kPng, picture, s.png, error)) return false;
    s.delay10us = delay10us;
    frames_.push_back(std::move(s));
    return true;
  }

  bool Finish(bool keep) override {
    // With no frames, or when the caller drops the output, no file is ever created.
    if (!keep || frames_.empty()) return false;
    OutputFile file;
    if (!file.Create(setup_.path)) return false;
    // A single frame is written as the stored still PNG, with no animation chunks.
    if (frames_.size() == 1) {
      file.Write(frames_[0].png.data(), frames_[0].png.size());
      return file.Commit();
    }
    bool samePalette = true;
    // One palette serves only if every frame is indexed and matches frame 0's palette byte for
    // byte. A single RGB frame makes every frame true colour.
    for (const Stored& s : frames_)
      samePalette = samePalette && s.indexed && std::memcmp(s.palette, frames_[0].palette, 768) == 0;
    if (!samePalette && !ToTrueColour()) return false;
    // The output is the signature, frame 0's IHDR and PLTE (shared by all frames after the palette
    // test or conversion), and acTL. Then comes an fcTL and image data for each frame.
    std::vector<uint8_t> out(kPngSignature, kPngSignature + 8);
    std::vector<PngChunk> first;
    if (!SplitPngChunks(frames_[0].png, first)) return false;
    for (const PngChunk& c : first)
      if (c.type == "IHDR" || c.type == "PLTE") AppendPngChunk(out, c.type.c_str(), &frames_[0].png[c.dataAt], c.length);
    std::vector<uint8_t> actl;
    PutBe32(actl, static_cast<uint32_t>(frames_.size()));
    // A play count of 0 in acTL means loop forever.
    PutBe32(actl, 0);
    AppendPngChunk(out, "acTL", actl.data(), actl.size());
    // fcTL and fdAT share one sequence counting from 0. Two frames with one IDAT each give fcTL 0,
    // IDAT (unnumbered), fcTL 1, fdAT 2.
    uint32_t sequence = 0;
    for (size_t i = 0; i < frames_.size(); ++i) {
      std::vector<uint8_t> fctl;
      PutBe32(fctl, sequence++);
      PutBe32(fctl, static_cast<uint32_t>(setup_.width));
      PutBe32(fctl, static_cast<uint32_t>(setup_.height));
      // Offsets of 0: every frame covers the whole canvas.
      PutBe32(fctl, 0);
      PutBe32(fctl, 0);
      // Delay as a fraction of a second: 10-us units over 100000.
      uint32_t num = frames_[i].delay10us, den = 100000;
      // The fraction is scaled down until both parts fit 16 bits. For 15000/100000, one step gives
      // (15000 + 5) / 10 = 1500 over 10000, which is 0.15 s.
      while (num > 65535 || den > 65535) { num = (num + 5) / 10; den /= 10; }
      PutBe16(fctl, static_cast<uint16_t>(num));
      PutBe16(fctl, static_cast<uint16_t>(den));
      fctl.push_back(0);  // no disposal
      fctl.push_back(0);  // replace
      AppendPngChunk(out, "fcTL", fctl.data(), fctl.size());
      std::vector<PngChunk> chunks;
      if (!SplitPngChunks(frames_[i].png, chunks)) return false;
      for (const PngChunk& c : chunks) {
        if (c.type != "IDAT") continue;
        // Frame 0's data stays as IDAT, so a viewer without animation support shows frame 0. Later
        // frames become fdAT chunks, each led by its sequence number.
        if (i == 0) {
          AppendPngChunk(out, "IDAT", &frames_[i].png[c.dataAt], c.length);
        } else {
          std::vector<uint8_t> fdat;
          PutBe32(fdat, sequence++);
          fdat.insert(fdat.end(), frames_[i].png.begin() + c.dataAt, frames_[i].png.begin() + c.dataAt + c.length);
          AppendPngChunk(out, "fdAT", fdat.data(), fdat.size());
        }
      }
    }
    AppendPngChunk(out, "IEND", nullptr, 0);
    file.Write(out.data(), out.size());
    return file.Commit();
  }

 private:
  struct Stored {
    std::vector<uint8_t> png;
    bool indexed = false;
    uint8_t palette[768] = {};
    uint32_t delay10us = 0;
  };

  // Decodes each indexed stored PNG, expands it to RGB with its palette and re-encodes it. Frames
  // already RGB are skipped, and the first failure fails Finish.
  bool ToTrueColour() {
    for (Stored& s : frames_) {
      if (!s.indexed) continue;
      PngPicture pic;
      if (!DecodePngMemory(s.png, pic).ok()) return false;
      std::string error;
      StillPicture p{pic.width, pic.height, true, pic.pixels.data(), pic.width, s.palette};
      std::vector<uint8_t> rgb = ExpandToRgb(p);
      StillPicture t{pic.width, pic.height, false, rgb.data(), pic.width * 3, nullptr};
      if (!EncodeStill(StillFormat::kPng, t, s.png, error)) return false;
      s.indexed = false;
    }
    return true;
  }

  WriterSetup setup_;
  std::vector<Stored> frames_;
};

// ---- AVI -----------------------------------------------------------------


// Uncompressed 8-bit video, one stream; palette changes as "00pc" chunks.
class AviWriter final : public FramesWriter {
 public:
  // The AVI frame rate is rate/scale frames per second.
  AviWriter(const WriterSetup& setup, uint32_t rate, uint32_t scale) : setup_(setup), rate_(rate), scale_(scale) {}

  bool Open() {
    if (!file_.Create(setup_.path)) return false;
    // DIB rows are padded to a multiple of 4 bytes: width 10 gives a stride of 12.
    stride_ = (static_cast<uint32_t>(setup_.width) + 3) & ~3u;
    // The header is written now with zero sizes and rewritten by Finish once the frame count and
    // movie size are known.
    std::vector<uint8_t> h = Header(0);
    file_.Write(h.data(), h.size());
    // The header ends with the 4-byte "movi" tag, so this is that tag's offset.
    moviAt_ = h.size() - 4;  // offsets in the index count from the "movi" tag
    return !file_.failed();
  }

  bool Frame(const StillPicture& picture, uint32_t) override {
    IndexedCopy c;
    MakeIndexed(picture, c);
    // The first palette goes into the "strf" header. A later palette that differs from the current
    // one is written as a palette-change chunk ahead of its frame.
    if (frames_ == 0) {
      std::memcpy(firstPalette_, c.palette, 768);
      std::memcpy(palette_, c.palette, 768);
    } else if (std::memcmp(palette_, c.palette, 768) != 0) {
      std::vector<uint8_t> pc;
      // Bytes: first entry 0, entry count 0 (taken as 256), 16-bit flags 0. Then 256 entries in R,
      // G, B, 0 order, not the B, G, R order of "strf".
      pc.push_back(0);
      pc.push_back(0);  // 256 entries
      Put16(pc, 0);
      for (int i = 0; i < 256; ++i) {
        pc.insert(pc.end(), c.palette + i * 3, c.palette + i * 3 + 3);
        pc.push_back(0);
      }
      // In the index, 0x100 marks the palette chunk as taking no time, and 0x10 marks each frame
      // as a key frame.
      Chunk("00pc", pc, 0x100);
      std::memcpy(palette_, c.palette, 768);
    }
    // DIBs are bottom-up: picture row y goes to stored row height - 1 - y, and the padding bytes
    // stay zero.
    std::vector<uint8_t> data(static_cast<size_t>(stride_) * setup_.height, 0);
    for (int y = 0; y < setup_.height; ++y)
      std::memcpy(&data[static_cast<size_t>(setup_.height - 1 - y) * stride_], &c.pixels[static_cast<size_t>(y) * setup_.width],
                  setup_.width);
    Chunk("00db", data, 0x10);
    ++frames_;
    return !file_.failed();
  }

  bool Finish(bool keep) override {
    if (!keep || frames_ == 0) {
      file_.Discard();
      return false;
    }
    // Taken before idx1 is appended, so the movie list's size covers only the frame and palette
    // chunks.
    const uint64_t moviEnd = file_.size();
    std::vector<uint8_t> idx;
    PutTag(idx, "idx1");
    Put32(idx, static_cast<uint32_t>(index_.size()));
    idx.insert(idx.end(), index_.begin(), index_.end());
    file_.Write(idx.data(), idx.size());
    // RIFF sizes are 32-bit, so a larger file is discarded.
    if (file_.size() > 0xFFFFFFF0u) {
      file_.Discard();
      return false;
    }
    // The rewrite has the same length as the first header; only the values change, now including
    // the frame count and first palette.
    std::vector<uint8_t> h = Header(static_cast<uint32_t>(moviEnd - moviAt_));
    file_.WriteAt(0, h.data(), h.size());
    std::vector<uint8_t> riffSize;
    // The RIFF size excludes the 8 bytes of the "RIFF" tag and the size field itself.
    Put32(riffSize, static_cast<uint32_t>(file_.size() - 8));
    file_.WriteAt(4, riffSize.data(), 4);
    return file_.Commit();
  }

 private:
  // Writes tag, size and data, plus a pad byte when the total is odd. Its index entry records the
  // tag, flags, the offset from the "movi" tag and the unpadded size; the first chunk after the
  // header gets offset 4.
  void Chunk(const char* id, const std::vector<uint8_t>& data, uint32_t flags) {
    std::vector<uint8_t> c;
    PutTag(c, id);
    Put32(c, static_cast<uint32_t>(data.size()));
    c.insert(c.end(), data.begin(), data.end());
    if (c.size() & 1) c.push_back(0);
    const uint64_t at = file_.size();
    PutTag(index_, id);
    Put32(index_, flags);
    Put32(index_, static_cast<uint32_t>(at - moviAt_));
    Put32(index_, static_cast<uint32_t>(data.size()));
    file_.Write(c.data(), c.size());
  }

  // Everything up to the "movi" tag; `moviSize` is the movie list's size field.
  std::vector<uint8_t> Header(uint32_t moviSize) {
    std::vector<uint8_t> v;
    PutTag(v, "RIFF");
    Put32(v, 0);
    PutTag(v, "AVI ");
    PutTag(v, "LIST");
    // Remembers where each list's size field sits so it can be patched once the list's contents
    // are written.
    const size_t hdrlSize = v.size();
    Put32(v, 0);
    PutTag(v, "hdrl");
    PutMainHeader(v);
    PutTag(v, "LIST");
    const size_t strlSize = v.size();
    Put32(v, 0);
    PutTag(v, "strl");
    PutStreamHeader(v);
    PutStreamFormat(v);
    Set32(v, strlSize, static_cast<uint32_t>(v.size() - strlSize - 4));
    Set32(v, hdrlSize, static_cast<uint32_t>(v.size() - hdrlSize - 4));
    PutTag(v, "LIST");
    Put32(v, moviSize);
    PutTag(v, "movi");
    return v;
  }

  uint32_t FrameBytes() const { return stride_ * static_cast<uint32_t>(setup_.height); }

  // "avih": the rates, the frame count and the picture size.
  void PutMainHeader(std::vector<uint8_t>& v) const {
    // For example, rate 30000 and scale 1001 give 1001 × 1000000 / 30000 = 33366 µs per frame. A
    // zero rate falls back to 100000 µs.
    const uint32_t usPerFrame = rate_ ? static_cast<uint32_t>(uint64_t{scale_} * 1000000 / rate_) : 100000;
    PutTag(v, "avih");
    Put32(v, 56);
    Put32(v, usPerFrame);
    // The maximum bytes per second: one frame's bytes over the frame time.
    Put32(v, usPerFrame ? static_cast<uint32_t>(uint64_t{FrameBytes()} * 1000000 / usPerFrame) : 0);
    Put32(v, 0);
    Put32(v, 0x10);  // has an index
    Put32(v, frames_);
    Put32(v, 0);
    Put32(v, 1);
    // The suggested buffer is one frame plus its 8-byte chunk header.
    Put32(v, FrameBytes() + 8);
    Put32(v, static_cast<uint32_t>(setup_.width));
    Put32(v, static_cast<uint32_t>(setup_.height));
    for (int i = 0; i < 4; ++i) Put32(v, 0);
  }

  // "strh": one video stream of uncompressed pictures whose palette changes.
  void PutStreamHeader(std::vector<uint8_t>& v) const {
    PutTag(v, "strh");
    Put32(v, 56);
    PutTag(v, "vids");
    PutTag(v, "DIB ");
    Put32(v, 0x00010000);  // palette changes
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, scale_);
    Put32(v, rate_);
    Put32(v, 0);
    Put32(v, frames_);
    Put32(v, FrameBytes());
    // A quality of 0xFFFFFFFF asks for the default.
    Put32(v, 0xFFFFFFFF);
    Put32(v, 0);
    Put16(v, 0);
    Put16(v, 0);
    Put16(v, static_cast<uint32_t>(setup_.width));
    Put16(v, static_cast<uint32_t>(setup_.height));
  }

  // "strf": the 8-bit bitmap header and the first palette.
  void PutStreamFormat(std::vector<uint8_t>& v) const {
    PutTag(v, "strf");
    // A 40-byte bitmap header plus 256 four-byte palette entries.
    Put32(v, 40 + 1024);
    Put32(v, 40);
    Put32(v, static_cast<uint32_t>(setup_.width));
    // A positive height declares bottom-up rows, matching the order Frame stores them in.
    Put32(v, static_cast<uint32_t>(setup_.height));
    Put16(v, 1);
    Put16(v, 8);
    Put32(v, 0);
    Put32(v, FrameBytes());
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, 256);
    Put32(v, 0);
    for (int i = 0; i < 256; ++i) {
      v.push_back(firstPalette_[i * 3 + 2]);
      v.push_back(firstPalette_[i * 3 + 1]);
      v.push_back(firstPalette_[i * 3]);
      v.push_back(0);
    }
  }

  WriterSetup setup_;
  uint32_t rate_, scale_;
  OutputFile file_;
  uint32_t stride_ = 0;
  uint64_t moviAt_ = 0;
  uint32_t frames_ = 0;
  std::vector<uint8_t> index_;
  uint8_t firstPalette_[768] = {}, palette_[768] = {};
};

}  // namespace

std::unique_ptr<FramesWriter> MakeFlicWriter(const WriterSetup& setup, std::string& error) {
  // The delay is divided by 100 with rounding: 10000 gives 100.
  QelOFlic* f = QelOFlicCreate(setup.path.c_str(), setup.width, setup.height, (setup.delay10us + 50) / 100);
  if (!f) {
    error = "cannot create the file";
    return nullptr;
  }
  return std::make_unique<FlicWriter>(f);
}

std::unique_ptr<FramesWriter> MakeGifWriter(const WriterSetup& setup, std::string& error) {
  // GIF screen and image sizes are 16-bit fields.
  if (setup.width > 65535 || setup.height > 65535) { error = "the picture is too large for GIF"; return nullptr; }
  auto w = std::make_unique<GifWriter>(setup);
  if (!w->Open()) {
    error = "cannot create the file";
    return nullptr;
  }
  return w;
}

std::unique_ptr<FramesWriter> MakePngWriter(const WriterSetup& setup, std::string&) {
  // Nothing is opened until Finish, so making this writer cannot fail.
  return std::make_unique<PngWriter>(setup);
}

std::unique_ptr<FramesWriter> MakeAviWriter(const WriterSetup& setup, uint32_t rate, uint32_t scale, std::string& error) {
  // The file is created and its placeholder header written right away, so a bad path fails here
  // and not at the first frame.
  auto w = std::make_unique<AviWriter>(setup, rate, scale);
  if (!w->Open()) {
    error = "cannot create the file";
    return nullptr;
  }
  return w;
}

}  // namespace qel::graphics
