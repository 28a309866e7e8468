/*
 * Handles PNG at the chunk level and decodes still PNGs held in memory. PngCrc, PutBe32 and
 * AppendPngChunk build chunks as length, type, data and a CRC over type and data, while
 * SplitPngChunks walks a file's chunks up to IEND without checking CRCs. DecodePngMemory sets up
 * libpng with one ReadState as both error and input context. DecodeInto then decodes under setjmp,
 * so any libpng error, a short read included, jumps back and becomes a Corrupt status after the
 * structures are destroyed.
 */
#include "qelutil/graphics/png_chunks.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "qelutil/graphics/readers/frame_decoder.h"

namespace qel::graphics {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t PngCrc(const uint8_t* data, size_t n, uint32_t crc) {
  // The 256-entry table for the reflected polynomial 0xEDB88320 is built once, on the first call,
  // by the static initialiser.
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Inverting on entry and exit lets a caller pass a previous result as `crc` to continue over a
  // further piece; the default 0 starts a fresh CRC.
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}
void PutBe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void AppendPngChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n) {
  // The length field counts only the data, not the type or the CRC.
  PutBe32(out, static_cast<uint32_t>(n));
  size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  if (n) out.insert(out.end(), data, data + n);
  // The CRC covers the n + 4 bytes from typeAt, the four type letters and the data, and is taken
  // after the inserts so the pointer is into the grown vector.
  PutBe32(out, PngCrc(&out[typeAt], n + 4));
}

bool SplitPngChunks(const std::vector<uint8_t>& file, std::vector<PngChunk>& chunks) {
  if (file.size() < 8 || std::memcmp(file.data(), kPngSignature, 8) != 0) return false;
  // Chunks are appended to `chunks` without clearing it first.
  size_t p = 8;
  // Each chunk needs 12 bytes besides its data: length, type and CRC.
  while (p + 12 <= file.size()) {
    uint32_t length = Be32(&file[p]);
    // Compared by subtraction so a huge length cannot overflow p + 12 + length; the loop guard
    // keeps file.size() - p - 12 from going below zero.
    if (length > file.size() - p - 12) return false;
    PngChunk c;
    c.type.assign(reinterpret_cast<const char*>(&file[p + 4]), 4);
    c.dataAt = p + 8;
    c.length = length;
    chunks.push_back(c);
    p += 12 + static_cast<size_t>(length);
    if (c.type == "IEND") return true;
    // Caps the chunk count relative to kMaxFrames, so a file of endless empty chunks ends with
    // false.
    if (chunks.size() > 4 * kMaxFrames) return false;
  }
  // Reached when the bytes run out before an IEND chunk.
  return false;
}

namespace {

// Shared by the read and error callbacks: the whole file, the read cursor, and the last libpng
// error text.
struct ReadState {
  const std::vector<uint8_t>* bytes;
  size_t at;
  char message[160];
};

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  // The text is cut to fit the buffer; the jump then lands in the setjmp of DecodeInto.
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep dst, png_size_t n) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  // Compared against what is left so at + n cannot overflow; a short file becomes a libpng error
  // and so a Corrupt status.
  if (n > state->bytes->size() - state->at) png_error(png, "the file is cut short");
  std::memcpy(dst, state->bytes->data() + state->at, n);
  state->at += n;
}

// Everything that must survive a longjmp lives in `out` or `rows`, which the
// caller owns; this function holds no objects with destructors.
bool DecodeInto(png_structp png, png_infop info, PngPicture& out, std::vector<png_bytep>& rows) {
  // setjmp returns nonzero when OnError jumps back, and the decode then reports failure.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kMaxDimension, kMaxDimension);
  png_set_chunk_malloc_max(png, 64u << 20);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
  // Multiplied in 64 bits so w * h cannot wrap before the comparison with kMaxPixels.
  if (static_cast<uint64_t>(w) * h > kMaxPixels) png_error(png, "the picture is too large");
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.bitDepth = depth;
  out.colourType = colour;
  out.indexed = colour == PNG_COLOR_TYPE_PALETTE;
  if (out.indexed) {
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count) && palette) {
      // A palette of more than 256 entries is cut to 256.
      out.paletteCount = std::min(count, 256);
      for (int i = 0; i < out.paletteCount; ++i) {
        out.palette[i * 3] = palette[i].red;
        out.palette[i * 3 + 1] = palette[i].green;
        out.palette[i * 3 + 2] = palette[i].blue;
      }
    }
    // Entries default to opaque; a tRNS chunk then sets the alpha of its first entries.
    std::memset(out.alpha, 255, sizeof out.alpha);
    png_bytep trans = nullptr;
    int transCount = 0;
    if (png_get_tRNS(png, info, &trans, &transCount, nullptr) && trans)
      for (int i = 0; i < transCount && i < 256; ++i) out.alpha[i] = trans[i];
    // Depths 1, 2 and 4 are unpacked to one index per byte, so rows are w bytes.
    if (depth < 8) png_set_packing(png);
  } else {
    // These transforms bring grey, low-depth and 16-bit images to 8-bit RGB and add an opaque
    // alpha byte after each pixel that has none, giving 4 bytes a pixel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  // Lets png_read_image run every interlace pass and deliver whole rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = static_cast<size_t>(w) * (out.indexed ? 1 : 4);
  // Catches any layout the transforms did not bring to 1 or 4 bytes a pixel.
  if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "unexpected row layout");
  out.pixels.resize(rowBytes * h);
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = &out.pixels[rowBytes * y];
  png_read_image(png, rows.data());
  return true;
}

}  // namespace

platform::ReadStatus DecodePngMemory(const std::vector<uint8_t>& png, PngPicture& out) {
  using platform::ReadStatus;
  ReadState state{&png, 0, {}};
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (!reader) return ReadStatus::OutOfMemory("out of memory");
  png_infop info = png_create_info_struct(reader);
  if (!info) {
    png_destroy_read_struct(&reader, nullptr, nullptr);
    return ReadStatus::OutOfMemory("out of memory");
  }
  png_set_read_fn(reader, &state, OnRead);
  std::vector<png_bytep> rows;
  bool ok = DecodeInto(reader, info, out, rows);
  // Reached on success and after a jump alike, so the libpng structures are freed on both paths.
  png_destroy_read_struct(&reader, &info, nullptr);
  if (ok) return ReadStatus::Ok();
  // Falls back to a generic text when the error left no message.
  return ReadStatus::Corrupt(state.message[0] ? state.message : "bad PNG data");
}

}  // namespace qel::graphics
