#pragma once
// Standard MIDI Files for tests and fuzz seeds: a format 0 file of one track
// at a given tempo, with notes that follow one another.
//
//   MidiTune tune(480, 500000);              // 480 ticks a quarter, 120 beats a minute
//   tune.Program(0, 73);                     // a flute on channel 0
//   tune.Note(0, 69, 100, 960);              // A4 for two quarters
//   std::vector<uint8_t> file = tune.File();

#include <cstdint>
#include <vector>

namespace zthtest {

class MidiTune {
 public:
  MidiTune(uint16_t ticksPerQuarter, uint32_t usPerQuarter) : division_(ticksPerQuarter) {
    Meta(0x51, {uint8_t(usPerQuarter >> 16), uint8_t(usPerQuarter >> 8), uint8_t(usPerQuarter)});
  }

  void Program(int channel, int program) { Event({uint8_t(0xC0 | channel), uint8_t(program)}); }
  // A note of `ticks` that starts when the one before ended.
  void Note(int channel, int key, int velocity, uint32_t ticks) {
    Event({uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)});
    pendingDelta_ = ticks;
    Event({uint8_t(0x80 | channel), uint8_t(key), 0});
  }
  // Silence of `ticks` before the next event.
  void Rest(uint32_t ticks) { pendingDelta_ += ticks; }
  void Tempo(uint32_t usPerQuarter) {
    Meta(0x51, {uint8_t(usPerQuarter >> 16), uint8_t(usPerQuarter >> 8), uint8_t(usPerQuarter)});
  }

  std::vector<uint8_t> File() const {
    std::vector<uint8_t> track = events_;
    VarLen(track, pendingDelta_);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, uint8_t(division_ >> 8), uint8_t(division_)};
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    const uint32_t n = uint32_t(track.size());
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), track.begin(), track.end());
    return out;
  }

 private:
  static void VarLen(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[5];
    int n = 0;
    do {
      bytes[n++] = uint8_t(value & 0x7F);
      value >>= 7;
    } while (value);
    while (n > 1) out.push_back(uint8_t(bytes[--n] | 0x80));
    out.push_back(bytes[0]);
  }
  void Event(std::initializer_list<uint8_t> bytes) {
    VarLen(events_, pendingDelta_);
    pendingDelta_ = 0;
    events_.insert(events_.end(), bytes);
  }
  void Meta(uint8_t type, std::initializer_list<uint8_t> data) {
    VarLen(events_, pendingDelta_);
    pendingDelta_ = 0;
    events_.insert(events_.end(), {0xFF, type, uint8_t(data.size())});
    events_.insert(events_.end(), data);
  }

  uint16_t division_;
  std::vector<uint8_t> events_;
  uint32_t pendingDelta_ = 0;
};

}  // namespace zthtest
