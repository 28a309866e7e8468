/*
 * Converts synthetic footage to an animated GIF in memory and decodes it back with giflib, for
 * comparison with the Zanther decoder. Two callbacks route giflib's writes and reads through a
 * byte vector held in UserData. EncodeGif writes the first frame whole and each later one as the
 * bounding box of the pixels that differ from the previous frame. DecodeGif counts the frames that
 * DGifSlurp reads.
 */
#include "bench/decode/gif_movie.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace bench {

namespace {

int WriteToVector(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

struct Reader {
  const std::vector<uint8_t>* data;
  size_t pos;
};

int ReadFromVector(GifFileType* gif, GifByteType* buf, int size) {
  auto* r = static_cast<Reader*>(gif->UserData);
  // At the end of the data this copies fewer bytes than asked, and none once pos reaches the size.
  const size_t n = std::min<size_t>(size, r->data->size() - r->pos);
  std::memcpy(buf, r->data->data() + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

}  // namespace

std::vector<uint8_t> EncodeGif(const Footage& f) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  if (!gif) return {};
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {f.palette[3 * i], f.palette[3 * i + 1], f.palette[3 * i + 2]};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, static_cast<int>(f.width), static_cast<int>(f.height), 8, 0, map);
  const std::vector<uint8_t>* previous = nullptr;
  for (const std::vector<uint8_t>& img : f.frames) {
    uint32_t x0 = 0, y0 = 0, x1 = f.width, y1 = f.height;
    if (previous) {
      x0 = f.width;
      y0 = f.height;
      x1 = y1 = 0;
      for (uint32_t y = 0; y < f.height; ++y)
        for (uint32_t x = 0; x < f.width; ++x)
          if (img[size_t{y} * f.width + x] != (*previous)[size_t{y} * f.width + x]) {
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x + 1);
            y1 = std::max(y1, y + 1);
          }
      // An unchanged frame still gets a 1x1 image at the origin, so the GIF keeps one image per
      // footage frame; that pixel repeats what is already shown.
      if (x1 == 0) x0 = y0 = 0, x1 = y1 = 1;
    }
    // Unspecified disposal leaves the previous frame in place, and the partial rectangles rely on
    // that; the delay of 4 is in hundredths of a second.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 4, NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(gif, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                     static_cast<int>(y1 - y0), false, nullptr);
    for (uint32_t y = y0; y < y1; ++y)
      EGifPutLine(gif, const_cast<GifPixelType*>(img.data() + size_t{y} * f.width + x0), static_cast<int>(x1 - x0));
    previous = &img;
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

int DecodeGif(const std::vector<uint8_t>& data) {
  Reader r{&data, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&r, ReadFromVector, &error);
  if (!gif) return -1;
  const int ok = DGifSlurp(gif);
  // A failed slurp yields -1, but the handle is still closed below.
  const int frames = ok == GIF_OK ? gif->ImageCount : -1;
  DGifCloseFile(gif, &error);
  return frames;
}

}  // namespace bench
