#pragma once
// The sound back-end table: how the decoder hands each open track's ring of
// PCM bytes to a sound device. The decoder calls only through one installed
// table; the back-ends below the decoder (headless, SDL) implement it.
//
// The decoder writes a track's ring (write side, `fill` up); the back-end's
// service takes bytes from the read side (`readPos`, `fill` down). `fill` is
// atomic because a back-end may service from its own thread.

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
  uint32_t (*playedPosition)(BackendTrack* track);
  // Stops and rewinds; the played position goes back to 0.
  void (*reset)(BackendTrack* track);
  // Stops playback and releases the device buffer (pause).
  void (*stop)(BackendTrack* track);
  // Recreates the device buffer and resumes; false on failure.
  bool (*start)(BackendTrack* track);
  // Volume and pan; never called by the player.
  void (*volumeAndPan)(BackendTrack* track, int32_t volume, int32_t pan);
};

}  // namespace platform
