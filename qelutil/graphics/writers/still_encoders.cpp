/*
 * Turns a StillPicture into the complete bytes of a BMP, PCX, TGA, JPEG, PNG or TIFF file, with
 * EncodeStill picking the encoder. BMP, PCX and TGA headers and pixel data are assembled by hand,
 * while JPEG goes through libjpeg, PNG through EncodePng and TIFF through libtiff writing into
 * memory. Every encoder reads rows through Row, so a stride wider than the row data is honoured.
 * JPEG alone first needs the picture expanded to tight RGB rows.
 */
#include "qelutil/graphics/writers/still_encoders.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "qelutil/byte_writer.h"
#include "qelutil/graphics/png_encoder.h"
#include "qelutil/graphics/tiff_memory.h"

namespace qel::graphics {
namespace {

using qel::Put16;
using qel::Put32;


// The size_t cast keeps y * stride from overflowing int on large pictures.
const uint8_t* Row(const StillPicture& p, int y) { return p.pixels + static_cast<size_t>(y) * p.stride; }

// Row `y` as BMP and TGA store it: indices as they are, colours as B, G, R.
void PutBgrRow(const StillPicture& p, int y, std::vector<uint8_t>& v) {
  const uint8_t* row = Row(p, y);
  if (p.indexed) {
    v.insert(v.end(), row, row + p.width);
    return;
  }
  for (int x = 0; x < p.width; ++x) {
    v.push_back(row[x * 3 + 2]);
    v.push_back(row[x * 3 + 1]);
    v.push_back(row[x * 3]);
  }
}

void Bmp(const StillPicture& p, std::vector<uint8_t>& v) {
  const int bits = p.indexed ? 8 : 24;
  // BMP rows are padded to a multiple of 4 bytes: width 3 gives 3 bytes, padded to 4, when
  // indexed, and 9 bytes, padded to 12, as RGB.
  const size_t stride = ((static_cast<size_t>(p.width) * bits / 8) + 3) & ~size_t{3};
  const uint32_t paletteBytes = p.indexed ? 1024 : 0;
  // The 14-byte file header and 40-byte info header come first, then 256 four-byte palette
  // entries.
  const uint32_t offset = 54 + paletteBytes;
  v.clear();
  v.push_back('B');
  v.push_back('M');
  Put32(v, static_cast<uint32_t>(offset + stride * p.height));
  Put32(v, 0);
  Put32(v, offset);
  Put32(v, 40);
  Put32(v, static_cast<uint32_t>(p.width));
  Put32(v, static_cast<uint32_t>(p.height));
  Put16(v, 1);
  Put16(v, static_cast<uint32_t>(bits));
  Put32(v, 0);
  Put32(v, static_cast<uint32_t>(stride * p.height));
  // 2835 pixels per metre is about 72 dpi.
  Put32(v, 2835);
  Put32(v, 2835);
  Put32(v, p.indexed ? 256 : 0);
  Put32(v, 0);
  if (p.indexed)
    for (int i = 0; i < 256; ++i) {
      v.push_back(p.palette[i * 3 + 2]);
      v.push_back(p.palette[i * 3 + 1]);
      v.push_back(p.palette[i * 3]);
      v.push_back(0);
    }
  // Rows are written bottom-up, as a positive BMP height requires. The resize pads each row to the
  // stride with zeros.
  for (int y = p.height - 1; y >= 0; --y) {
    const size_t start = v.size();
    PutBgrRow(p, y, v);
    v.resize(start + stride, 0);
  }
}

// Run-length codes one plane line. A run of up to 63 equal bytes becomes 0xC0|count followed by
// the byte, so four 7s give C4 07. A lone byte with both top bits set also needs a count, because
// a reader would take it for one: 0xC5 becomes C1 C5.
void PcxLine(std::vector<uint8_t>& v, const uint8_t* line, size_t n) {
  size_t x = 0;
  while (x < n) {
    size_t run = 1;
    while (x + run < n && run < 63 && line[x + run] == line[x]) ++run;
    if (run > 1 || (line[x] & 0xC0) == 0xC0) v.push_back(static_cast<uint8_t>(0xC0 | run));
    v.push_back(line[x]);
    x += run;
  }
}

void Pcx(const StillPicture& p, std::vector<uint8_t>& v) {
  const int planes = p.indexed ? 1 : 3;
  // Each plane line is rounded up to an even length, so width 5 is stored as 6.
  const int bytesPerLine = (p.width + 1) & ~1;
  v.assign(128, 0);
  v[0] = 0x0A;
  v[1] = 5;
  v[2] = 1;
  v[3] = 8;
  // The header stores the last column and last row, not the sizes.
  v[8] = static_cast<uint8_t>(p.width - 1);
  v[9] = static_cast<uint8_t>((p.width - 1) >> 8);
  v[10] = static_cast<uint8_t>(p.height - 1);
  v[11] = static_cast<uint8_t>((p.height - 1) >> 8);
  v[12] = 72; v[14] = 72;
  v[65] = static_cast<uint8_t>(planes);
  v[66] = static_cast<uint8_t>(bytesPerLine);
  v[67] = static_cast<uint8_t>(bytesPerLine >> 8);
  v[68] = 1;
  std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine) * planes);
  for (int y = 0; y < p.height; ++y) {
    std::fill(line.begin(), line.end(), 0);
    const uint8_t* row = Row(p, y);
    for (int x = 0; x < p.width; ++x) {
      if (p.indexed) line[x] = row[x];
      else for (int c = 0; c < 3; ++c) line[static_cast<size_t>(c) * bytesPerLine + x] = row[x * 3 + c];
    }
    // Each plane's line is coded on its own so that no run crosses planes.
    for (int c = 0; c < planes; ++c) PcxLine(v, &line[static_cast<size_t>(c) * bytesPerLine], bytesPerLine);
  }
  // An indexed PCX ends with the 0x0C marker and the 768-byte RGB palette.
  if (p.indexed) {
    v.push_back(0x0C);
    v.insert(v.end(), p.palette, p.palette + 768);
  }
}

void Tga(const StillPicture& p, std::vector<uint8_t>& v) {
  v.assign(18, 0);
  // Type 1 is uncompressed colour-mapped and type 2 uncompressed true colour. Bytes 5 and 6 give
  // 256 map entries of 24 bits.
  v[1] = p.indexed ? 1 : 0;
  v[2] = p.indexed ? 1 : 2;
  if (p.indexed) { v[5] = 0; v[6] = 1; v[7] = 24; }
  v[12] = static_cast<uint8_t>(p.width);
  v[13] = static_cast<uint8_t>(p.width >> 8);
  v[14] = static_cast<uint8_t>(p.height);
  v[15] = static_cast<uint8_t>(p.height >> 8);
  v[16] = p.indexed ? 8 : 24;
  v[17] = 0x20;  // top-left origin
  if (p.indexed)
    for (int i = 0; i < 256; ++i) {
      v.push_back(p.palette[i * 3 + 2]);
      v.push_back(p.palette[i * 3 + 1]);
      v.push_back(p.palette[i * 3]);
    }
  for (int y = 0; y < p.height; ++y) PutBgrRow(p, y, v);
}

// base must come first, so the err pointer libjpeg hands back can be cast to JpegError.
struct JpegError {
  jpeg_error_mgr base;
  jmp_buf jump;
};
// The library's default error_exit would end the process. This one jumps back into Jpeg instead.
void OnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

bool Jpeg(const std::vector<uint8_t>& rgb, int w, int h, std::vector<uint8_t>& v) {
  jpeg_compress_struct info;
  JpegError err;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnJpegError;
  // Returns here when libjpeg fails. The memory buffer is released there too.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // TRUE keeps the quantisation tables within baseline limits.
  jpeg_set_quality(&info, 92, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // rgb holds tight rows of w * 3 bytes.
    JSAMPROW row = const_cast<uint8_t*>(&rgb[static_cast<size_t>(info.next_scanline) * w * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Copies out of the buffer jpeg_mem_dest allocated, then frees it.
  v.assign(buffer, buffer + size);
  std::free(buffer);
  return true;
}

bool Png(const StillPicture& p, std::vector<uint8_t>& v) {
  const PngImage picture{static_cast<uint32_t>(p.width), static_cast<uint32_t>(p.height), p.indexed, p.pixels,
                           static_cast<size_t>(p.stride), p.palette};
  return EncodePng(picture, v);
}

bool Tiff(const StillPicture& p, std::vector<uint8_t>& v) {
  TiffMemory memory;
  TiffHandle t(OpenTiffMemory(memory, "w"));
  if (!t) return false;
  TIFFSetField(t.get(), TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.width));
  TIFFSetField(t.get(), TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.height));
  TIFFSetField(t.get(), TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t.get(), TIFFTAG_SAMPLESPERPIXEL, p.indexed ? 1 : 3);
  TIFFSetField(t.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t.get(), TIFFTAG_ROWSPERSTRIP, 16);
  TIFFSetField(t.get(), TIFFTAG_PHOTOMETRIC, p.indexed ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
  std::vector<uint16_t> map(768);
  if (p.indexed) {
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) map[c * 256 + i] = static_cast<uint16_t>(p.palette[i * 3 + c] * 257);
    TIFFSetField(t.get(), TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
  }
  for (int y = 0; y < p.height; ++y)
    if (TIFFWriteScanline(t.get(), const_cast<uint8_t*>(Row(p, y)), static_cast<uint32_t>(y), 0) < 0) return false;
  // The handle is closed before the bytes are taken from memory.
  t.reset();
  v = std::move(memory.bytes);
  return true;
}

}  // namespace

// Produces tight rows of width * 3 bytes, dropping any stride padding. Indexed pixels are looked
// up as three palette bytes each, and RGB pixels are copied as they are.
std::vector<uint8_t> ExpandToRgb(const StillPicture& p) {
  std::vector<uint8_t> rgb(static_cast<size_t>(p.width) * p.height * 3);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* row = Row(p, y);
    for (int x = 0; x < p.width; ++x) {
      if (p.indexed) std::memcpy(&rgb[(static_cast<size_t>(y) * p.width + x) * 3], p.palette + row[x] * 3, 3);
      else std::memcpy(&rgb[(static_cast<size_t>(y) * p.width + x) * 3], row + x * 3, 3);
    }
  }
  return rgb;
}

// BMP, PCX and TGA cannot fail. error is set only on failure and otherwise left alone. JPEG always
// gets an expanded copy, even of an RGB picture.
bool EncodeStill(StillFormat format, const StillPicture& picture, std::vector<uint8_t>& out, std::string& error) {
  bool ok = true;
  switch (format) {
    case StillFormat::kBmp: Bmp(picture, out); break;
    case StillFormat::kPcx: Pcx(picture, out); break;
    case StillFormat::kTga: Tga(picture, out); break;
    case StillFormat::kJpeg: ok = Jpeg(ExpandToRgb(picture), picture.width, picture.height, out); break;
    case StillFormat::kPng: ok = Png(picture, out); break;
    case StillFormat::kTiff: ok = Tiff(picture, out); break;
  }
  if (!ok) error = "the picture could not be encoded";
  return ok;
}

}  // namespace qel::graphics
