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
#include <memory>
#include <new>
#include <vector>

#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "decoder/zanth_seek.h"

namespace {

struct WebFilm {
  std::vector<uint8_t> bytes;    // the file; the decoder reads it in place
  std::vector<uint8_t> indices;  // width x height
  std::vector<uint8_t> rgba;     // width x height x 4
  ZanthDamageReport damage;      // as of the last zw_damaged
  ZanthHandle z;                 // reads `bytes`: declared after them, closed before them
};

}  // namespace

extern "C" {

// Memory for the file's bytes, filled by the caller before zw_open.
EMSCRIPTEN_KEEPALIVE uint8_t* zw_alloc(uint32_t size) { return new (std::nothrow) uint8_t[size ? size : 1]; }
EMSCRIPTEN_KEEPALIVE void zw_free(uint8_t* p) { delete[] p; }

// Options of zw_open.
constexpr int kWithSound = 1;   // open every track through the sound back-end
constexpr int kNeverSkip = 2;   // never drop the picture of a late frame
constexpr int kSalvage = 4;     // keep what is playable of a damaged or cut-short file

// Opens the film held in `data` (zw_alloc'd; copied, so it may be freed
// after). Null when the bytes are not a usable Zanther file (with kSalvage:
// when not even one frame of it can be played).
EMSCRIPTEN_KEEPALIVE WebFilm* zw_open(const uint8_t* data, uint32_t size, int options) {
  std::unique_ptr<WebFilm> f(new (std::nothrow) WebFilm);
  if (!f) return nullptr;
  f->bytes.assign(data, data + size);
  const uint32_t flags = ((options & kWithSound) ? kZanthOpenAllTracks : 0) |
                         ((options & kNeverSkip) ? kZanthOpenNeverSkip : 0) |
                         ((options & kSalvage) ? kZanthOpenSalvage : 0);
  f->z.reset(ZanthOpen(ZanthSource::Image(f->bytes.data(), f->bytes.size()), flags));
  if (!f->z) return nullptr;
  const size_t pixels = size_t{f->z->header.width} * f->z->header.height;
  f->indices.assign(pixels, 0);
  f->rgba.assign(pixels * 4, 255);
  ZanthSetOutput(f->z.get(), 0, 0, f->z->header.width, f->z->header.height, f->indices.data(), 0);
  return f.release();  // the page owns it from here until zw_close
}

// Takes back what zw_open handed the page, and closes it.
EMSCRIPTEN_KEEPALIVE void zw_close(WebFilm* f) { std::unique_ptr<WebFilm> owned(f); }

EMSCRIPTEN_KEEPALIVE uint32_t zw_width(const WebFilm* f) { return f->z->header.width; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_height(const WebFilm* f) { return f->z->header.height; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_frame_count(const WebFilm* f) { return f->z->header.frameCount; }
EMSCRIPTEN_KEEPALIVE int32_t zw_frame_rate_field(const WebFilm* f) { return f->z->header.frameRate; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_header_flags(const WebFilm* f) { return f->z->header.headerFlags; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_track_format(const WebFilm* f, int i) {
  return i >= 0 && i < kZanthTrackCount ? f->z->header.trackFormat[i] : 0;
}
// Which tracks opened (kZanthOpenTrack0 << i bits, shifted down).
EMSCRIPTEN_KEEPALIVE int zw_track_count() { return kZanthTrackCount; }
// Bit i: track i opened.
EMSCRIPTEN_KEEPALIVE uint32_t zw_open_tracks(const WebFilm* f) {
  return (f->z->openFlags & kZanthOpenAllTracks) / kZanthOpenTrack0;
}
EMSCRIPTEN_KEEPALIVE uint32_t zw_largest_frame(const WebFilm* f) { return f->z->largestFrame; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_peak_second_bytes(const WebFilm* f) { return f->z->peakSecondBytes; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_peak_second_frame(const WebFilm* f) { return f->z->peakSecondFrame; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_read_error(const WebFilm* f) { return f->z->readError; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_current_frame(const WebFilm* f) { return f->z->currentFrame; }

// Decodes the prepared frame (sound, and video unless it is dropped as late)
// and brings the RGBA picture up to date. Returns 1 when the frame was late.
EMSCRIPTEN_KEEPALIVE int zw_decode(WebFilm* f) {
  const int late = ZanthDecodeFrame(f->z.get());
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

EMSCRIPTEN_KEEPALIVE void zw_advance(WebFilm* f) { ZanthAdvance(f->z.get()); }
// Prepares 0-based frame `frame` (the ring frame is frameCount).
EMSCRIPTEN_KEEPALIVE void zw_seek(WebFilm* f, uint32_t frame) { ZanthSeek(f->z.get(), frame + 1); }
// Prepares 0-based frame `frame` exactly as in-order decoding has it (see
// decoder/zanth_seek.h); 0 when the file could not be read on the way.
EMSCRIPTEN_KEEPALIVE int zw_seek_exact(WebFilm* f, uint32_t frame) { return ZanthSeekExact(f->z.get(), frame) ? 1 : 0; }
// The index pass for about `budgetMs`; 1 once it has covered the film.
EMSCRIPTEN_KEEPALIVE int zw_index_step(WebFilm* f, uint32_t budgetMs) { return ZanthIndexStep(f->z.get(), budgetMs) ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_indexed_frames(const WebFilm* f) { return ZanthIndexedFrames(f->z.get()); }
// Frames a zw_seek_exact to `frame` would decode now.
EMSCRIPTEN_KEEPALIVE uint32_t zw_seek_cost(const WebFilm* f, uint32_t frame) { return ZanthSeekCost(f->z.get(), frame); }
// Bytes the checkpoints of the index pass hold.
EMSCRIPTEN_KEEPALIVE uint32_t zw_index_bytes(const WebFilm* f) { return static_cast<uint32_t>(ZanthCheckpointBytes(f->z.get())); }
EMSCRIPTEN_KEEPALIVE uint32_t zw_restart_points(const WebFilm* f) { return ZanthRestartPointCount(f->z.get()); }

// What the salvage open and the index pass found so far: 1 when frames were
// lost, after which zw_damage_* give the details.
EMSCRIPTEN_KEEPALIVE int zw_damaged(WebFilm* f) {
  f->damage = ZanthDamage(f->z.get());
  return f->damage.damaged ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE uint32_t zw_damage_frames_in_file(const WebFilm* f) { return f->damage.framesInFile; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_damage_playable_frames(const WebFilm* f) { return f->damage.playableFrames; }
EMSCRIPTEN_KEEPALIVE uint32_t zw_damage_first_frame(const WebFilm* f) { return f->damage.firstDamagedFrame; }
// The reason as a NUL-terminated string (ASCII).
EMSCRIPTEN_KEEPALIVE const char* zw_damage_reason(const WebFilm* f) { return f->damage.reason; }

EMSCRIPTEN_KEEPALIVE uint32_t zw_not_yet_due(WebFilm* f) { return ZanthNotYetDue(f->z.get()); }
EMSCRIPTEN_KEEPALIVE uint32_t zw_sound_enable(WebFilm* f, int32_t mode) { return ZanthSoundEnable(f->z.get(), mode); }
EMSCRIPTEN_KEEPALIVE void zw_service() { ZanthSoundService(); }

EMSCRIPTEN_KEEPALIVE const uint8_t* zw_rgba(const WebFilm* f) { return f->rgba.data(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* zw_indices(const WebFilm* f) { return f->indices.data(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* zw_palette(const WebFilm* f) { return &f->z->palette[0][0]; }

}  // extern "C"
