// The decoder's face towards the page (web/zanth_player.js) and the node
// tools: one open film from a copy of its bytes, frames decoded into 8-bit
// indices and turned into RGBA for a canvas, sound through the installed
// back-end (the page's AudioWorklet device).
//
// Frame numbers here are 0-based, as the handle's currentFrame; the ring
// frame is frameCount.

#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "decoder/zanth.h"

namespace {

struct WebFilm {
  std::vector<uint8_t> bytes;    // the file; the decoder reads it in place
  std::vector<uint8_t> indices;  // width x height
  std::vector<uint8_t> rgba;     // width x height x 4
  Zanth* z = nullptr;
};

}  // namespace

extern "C" {

// Memory for the file's bytes, filled by the caller before zw_open.
EMSCRIPTEN_KEEPALIVE uint8_t* zw_alloc(uint32_t size) { return new (std::nothrow) uint8_t[size ? size : 1]; }
EMSCRIPTEN_KEEPALIVE void zw_free(uint8_t* p) { delete[] p; }

// Options of zw_open.
constexpr int kWithSound = 1;   // open every track through the sound back-end
constexpr int kNeverSkip = 2;   // never drop the picture of a late frame

// Opens the film held in `data` (zw_alloc'd; copied, so it may be freed
// after). Null when the bytes are not a usable Zanther file.
EMSCRIPTEN_KEEPALIVE WebFilm* zw_open(const uint8_t* data, uint32_t size, int options) {
  auto* f = new (std::nothrow) WebFilm;
  if (!f) return nullptr;
  f->bytes.assign(data, data + size);
  const uint32_t flags = ((options & kWithSound) ? kZanthOpenAllTracks : 0) |
                         ((options & kNeverSkip) ? kZanthOpenNeverSkip : 0);
  f->z = ZanthOpen(ZanthSource::Image(f->bytes.data(), f->bytes.size()), flags);
  if (!f->z) {
    delete f;
    return nullptr;
  }
  const size_t pixels = size_t{f->z->header.width} * f->z->header.height;
  f->indices.assign(pixels, 0);
  f->rgba.assign(pixels * 4, 255);
  ZanthSetOutput(f->z, 0, 0, f->z->header.width, f->z->header.height, f->indices.data(), 0);
  return f;
}

EMSCRIPTEN_KEEPALIVE void zw_close(WebFilm* f) {
  if (!f) return;
  ZanthClose(f->z);
  delete f;
}

EMSCRIPTEN_KEEPALIVE uint32_t zw_width(const WebFilm* f) { return f->z->header.width; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_height(const WebFilm* f) { return f->z->header.height; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_frame_count(const WebFilm* f) { return f->z->header.frameCount; }
EMSCRIPTEN_KEEPALIVE int32_t zw_frame_rate_field(const WebFilm* f) { return f->z->header.frameRate; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_header_flags(const WebFilm* f) { return f->z->header.headerFlags; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_track_format(const WebFilm* f, int i) {
  return i >= 0 && i < 7 ? f->z->header.trackFormat[i] : 0;
}
// Which tracks opened (kZanthOpenTrack0 << i bits, shifted down).
EMSCRIPTEN_KEEPALIVE uint32_t zw_open_tracks(const WebFilm* f) { return (f->z->openFlags & kZanthOpenAllTracks) >> 13; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_largest_frame(const WebFilm* f) { return f->z->largestFrame; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_peak_second_bytes(const WebFilm* f) { return f->z->peakSecondBytes; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_peak_second_frame(const WebFilm* f) { return f->z->peakSecondFrame; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_read_error(const WebFilm* f) { return f->z->readError; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_current_frame(const WebFilm* f) { return f->z->currentFrame; }

// Decodes the prepared frame (sound, and video unless it is dropped as late)
// and brings the RGBA picture up to date. Returns 1 when the frame was late.
EMSCRIPTEN_KEEPALIVE int zw_decode(WebFilm* f) {
  const int late = ZanthDecodeFrame(f->z);
  const uint8_t(*palette)[3] = f->z->palette;
  const uint8_t* in = f->indices.data();
  uint8_t* out = f->rgba.data();
  for (size_t i = 0, n = f->indices.size(); i < n; ++i, out += 4) {
    const uint8_t* c = palette[in[i]];
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
  }
  return late;
}

EMSCRIPTEN_KEEPALIVE void zw_advance(WebFilm* f) { ZanthAdvance(f->z); }
// Prepares 0-based frame `frame` (the ring frame is frameCount).
EMSCRIPTEN_KEEPALIVE void zw_seek(WebFilm* f, uint32_t frame) { ZanthSeek(f->z, frame + 1); }
EMSCRIPTEN_KEEPALIVE uint32_t zw_not_yet_due(WebFilm* f) { return ZanthNotYetDue(f->z); }
EMSCRIPTEN_KEEPALIVE uint32_t zw_sound_enable(WebFilm* f, int32_t mode) { return ZanthSoundEnable(f->z, mode); }
EMSCRIPTEN_KEEPALIVE void zw_service() { ZanthSoundService(); }

EMSCRIPTEN_KEEPALIVE const uint8_t* zw_rgba(const WebFilm* f) { return f->rgba.data(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* zw_indices(const WebFilm* f) { return f->indices.data(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* zw_palette(const WebFilm* f) { return &f->z->palette[0][0]; }

}  // extern "C"
