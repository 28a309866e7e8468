#pragma once
// The sound back-end table: how the decoder hands each open track's ring of
// PCM bytes to a sound device. The decoder calls only through one installed
// table; the back-ends below the decoder (headless, SDL) implement it.
//
// The decoder writes a track's ring (write side, `fill` up); the back-end's
// service takes bytes from the read side (`readPos`, `fill` down). `fill` is
// atomic because a back-end may service from its own thread.
//
// What every back-end keeps to (tests/sound/backend_contract_test.cpp holds
// each of them to it):
// - Bytes leave the ring in order and each is played at most once.
// - The played position counts the ring bytes the device has played since
//   open or reset: 64 bits (a looping file plays for days), never decreasing,
//   never beyond the bytes taken from the ring.
// - stop leaves the device holding nothing: what it had taken from the ring
//   and not played goes back to the ring (read position moved back, fill up)
//   while the decoder has not written over it, and otherwise counts as played.
//   So after stop, played position + fill is exactly what was written to the
//   ring, and after start playing resumes at the first byte not played.
// - A device that played everything it had and wants more asks for priming
//   (needsPriming) by the next service.
// - reset drops the queued sound of the ring itself (below).

#include <atomic>
#include <cstdint>

namespace platform {

struct TrackFormat {
  uint32_t sampleRate = 0;     // playback rate in Hz
  uint16_t channels = 0;       // 1 or 2
  uint16_t bitsPerSample = 0;  // 8 (unsigned) or 16 (signed little-endian)
  uint32_t BytesPerSecond() const { return sampleRate * channels * (bitsPerSample / 8u); }
  uint32_t BlockAlign() const { return channels * (bitsPerSample / 8u); }
};

// The part of a track record that a back-end works on.
struct BackendTrack {
  TrackFormat format;
  int trackIndex = 0;              // 0..6 within its file
  uint8_t* ringStart = nullptr;
  uint8_t* ringEnd = nullptr;
  uint8_t* readPos = nullptr;      // moved by the back-end only
  std::atomic<uint32_t> fill{0};   // bytes written and not yet taken
  std::atomic<bool> needsPriming{false};  // set by the back-end when the track ran dry
  void* backendData = nullptr;     // the back-end's own per-track state
  BackendTrack* next = nullptr;    // the back-end's list of open tracks
};

// Drops what the ring holds: the read position moves to the end of the
// queued bytes. For back-ends' reset.
inline void DropQueuedSound(BackendTrack* track) {
  const uint32_t size = static_cast<uint32_t>(track->ringEnd - track->ringStart);
  const uint32_t fill = track->fill.exchange(0);
  const uint32_t offset = static_cast<uint32_t>(track->readPos - track->ringStart);
  track->readPos = track->ringStart + (uint64_t{offset} + fill) % size;
}

struct SoundBackend {
  const char* name;
  // Prepares the device side for a track and links it in; false on failure
  // (the file then plays without that track).
  bool (*open)(BackendTrack* track, uint32_t openFlags);
  // Moves queued bytes of every open track into the device; detects starvation.
  void (*service)();
  // Stops, releases the device side, unlinks.
  void (*close)(BackendTrack* track);
  // Bytes of the track played so far: monotonic, in the count of the bytes
  // written to the ring since open or reset.
  uint64_t (*playedPosition)(BackendTrack* track);
  // Stops and rewinds: what the device and the ring hold is dropped (the
  // read position moves to the end of the queued bytes, fill 0, so a service
  // running on another thread finds nothing to take); the played position
  // goes back to 0.
  void (*reset)(BackendTrack* track);
  // Stops playback and releases the device buffer (pause); see above for
  // what happens to the bytes it held.
  void (*stop)(BackendTrack* track);
  // Recreates the device buffer and resumes; false on failure.
  bool (*start)(BackendTrack* track);
  // Volume and pan; never called by the player.
  void (*volumeAndPan)(BackendTrack* track, int32_t volume, int32_t pan);
};

}  // namespace platform
