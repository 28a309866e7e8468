#pragma once
// What a sound device received, as SDL's disk audio driver writes it
// (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE=path): raw samples in the device's
// format, silence included, at close to real time. Tests judge playback on it
// as a listener would: where the sound starts and ends, and the silent
// stretches inside it.

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zthtest {

struct DeviceStreamFacts {
  bool anySound = false;
  size_t firstSound = 0;    // index of the first sample that is not silence
  size_t lastSound = 0;     // index of the last one
  size_t longestGap = 0;    // longest run of silent samples between them
  size_t gapAt = 0;         // where that run starts
  size_t samples = 0;       // samples in the whole stream
};

// Facts of a stream of signed 16-bit little-endian mono samples (silence is 0).
inline DeviceStreamFacts Examine16BitMono(const std::vector<uint8_t>& bytes) {
  DeviceStreamFacts f;
  f.samples = bytes.size() / 2;
  size_t run = 0, runStart = 0;
  for (size_t i = 0; i < f.samples; ++i) {
    const int16_t v = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    if (v == 0) {
      if (run++ == 0) runStart = i;
      continue;
    }
    if (!f.anySound) {
      f.anySound = true;
      f.firstSound = i;
    } else if (run > f.longestGap) {
      f.longestGap = run;
      f.gapAt = runStart;
    }
    f.lastSound = i;
    run = 0;
  }
  return f;
}

// When the device got each byte of its stream, from watching the size of
// the disk driver's file while it plays. The driver writes through a stdio
// buffer, so the size steps up a buffer at a time; a step seen at time t
// means the device had that many bytes at t, and times between the steps
// are interpolated.
class DeviceStreamClock {
 public:
  explicit DeviceStreamClock(std::string path) : path_(std::move(path)) {}

  // Looks at the file once; call every few milliseconds while it plays.
  void Watch() {
    struct stat st;
    const uint64_t size = stat(path_.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
    if (steps_.empty() || size != steps_.back().bytes) steps_.push_back({Now(), size});
  }

  // Seconds (on Now()'s clock) when the device got byte number `byte`
  // (counted from 1), for a stream of `bytesPerSecond`; 0 when it never got
  // it while watched. A step of the size is a buffer written at once: its
  // bytes came in during the time before it, at the stream's rate.
  double TimeOfByte(uint64_t byte, uint32_t bytesPerSecond) const {
    for (size_t i = 1; i < steps_.size(); ++i) {
      const Step& a = steps_[i - 1];
      const Step& b = steps_[i];
      if (b.bytes < byte) continue;
      const double back = b.time - double(b.bytes - byte) / bytesPerSecond;
      return back > a.time ? back : a.time;
    }
    return 0;
  }

  static double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

 private:
  struct Step {
    double time;
    uint64_t bytes;
  };
  std::string path_;
  std::vector<Step> steps_;
};

}  // namespace zthtest
