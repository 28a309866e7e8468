// JPEG pictures through libjpeg (colour and grey; grey becomes RGB).

#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>

#include "qelutil/graphics/readers/frame_decoder.h"

namespace qel::graphics {
namespace {

// Error manager with the libjpeg struct first, so the `err` pointer libjpeg passes back can be
// cast to the whole struct; `message` keeps libjpeg's formatted text for the Corrupt status.
struct JpegError {
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default exit: formats the message into the struct, then jumps back to the
// setjmp point in ReadJpeg, which destroys the decompressor and reports Corrupt. It never returns
// to libjpeg.
void OnJpegError(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  longjmp(e->jump, 1);
}
// Counts warnings (negative levels) without printing anything, and drops trace messages (level 0
// and above); ReadJpeg turns a nonzero count into Truncated.
void OnJpegMessage(j_common_ptr info, int level) {
  if (level < 0) ++info->err->num_warnings;
}

// Reads the header, or the whole picture when `pixels` is given. Holds no
// objects with destructors between setjmp and longjmp.
ReadStatus ReadJpeg(const std::vector<uint8_t>& file, int& w, int& h, std::vector<uint8_t>* pixels) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnJpegError;
  err.base.emit_message = OnJpegMessage;
  // Starts empty so the setjmp branch can tell whether libjpeg left a text.
  err.message[0] = 0;
  // Nonzero only when OnJpegError jumps back here from any libjpeg call below.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return ReadStatus::Corrupt(err.message[0] ? err.message : "bad JPEG data");
  }
  jpeg_create_decompress(&info);
  // Decodes straight from the caller's vector, so `file` must stay alive through every libjpeg
  // call in this function.
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  w = static_cast<int>(info.image_width);
  h = static_cast<int>(info.image_height);
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&info);
    return ReadStatus::Unsupported("CMYK JPEG pictures are not supported");
  }
  if (!pixels) {
    jpeg_destroy_decompress(&info);
    return ReadStatus::Ok();
  }
  // Checked only on a full read, after the header has given the real size; the 64-bit product
  // keeps w*h from overflowing.
  if (static_cast<uint64_t>(w) * h > kMaxPixels || w > kMaxDimension || h > kMaxDimension) {
    jpeg_destroy_decompress(&info);
    return ReadStatus::OutOfMemory("the picture is too large");
  }
  // Asking for RGB output turns grey pictures into three equal channels, so every row is w*3
  // bytes.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  pixels->assign(static_cast<size_t>(w) * h * 3, 0);
  while (info.output_scanline < info.output_height) {
    // One scanline per call, written at its own row; output_scanline advances by the lines read.
    JSAMPROW row = pixels->data() + static_cast<size_t>(info.output_scanline) * w * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  // libjpeg fills a cut picture with grey and only warns.
  const long warnings = err.base.num_warnings;
  jpeg_destroy_decompress(&info);
  if (warnings) {
    return ReadStatus::Truncated("the picture data is cut short or corrupt");
  }
  return ReadStatus::Ok();
}

class JpegDecoder final : public FrameDecoder {
 public:
  explicit JpegDecoder(std::vector<uint8_t> file) : file_(std::move(file)) {}
  ReadStatus Frame(uint32_t, DecodedFrame& out) override {
    int w = 0, h = 0;
    // The whole file is decoded again on every call, whatever the index.
    if (ReadStatus status = ReadJpeg(file_, w, h, &out.pixels); !status) return status;
    out.width = w;
    out.height = h;
    out.indexed = false;
    out.paletteCount = 0;
    out.sourceBytes = static_cast<uint32_t>(file_.size());
    return ReadStatus::Ok();
  }

 private:
  std::vector<uint8_t> file_;
};

}  // namespace

DecoderResult OpenJpeg(std::unique_ptr<ByteSource> s) {
  std::vector<uint8_t> file;
  if (!s->ReadAll(file)) return ReadStatus::Truncated("cannot read the file");
  int w = 0, h = 0;
  // A header-only read checks the file and gets its size without decoding pixels, so CMYK is
  // refused when the file is opened.
  if (ReadStatus status = ReadJpeg(file, w, h, nullptr); !status) return status;
  if (ReadStatus status = CheckDimensions(w, h); !status) return status;
  auto d = std::make_unique<JpegDecoder>(std::move(file));
  DecoderInfo& info = d->mutableInfo();
  info.kindName = "JPEG";
  info.kind = kKindJpeg;
  info.width = w;
  info.height = h;
  // Always 24, since the output is converted to RGB.
  info.depth = 24;
  return DecoderResult(std::move(d));
}

}  // namespace qel::graphics
