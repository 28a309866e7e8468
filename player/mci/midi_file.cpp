#include "player/mci/midi_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zanth {
namespace {

constexpr uint32_t kDefaultUsPerQuarter = 500000;  // 120 beats a minute
constexpr double kLongestMs = 24.0 * 3600 * 1000;  // a day

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Has(size_t n) const { return size_ - at_ >= n; }
  size_t Left() const { return size_ - at_; }
  uint8_t Byte() { return data_[at_++]; }
  uint32_t Big(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | data_[at_++];
    return v;
  }
  // A variable-length number of at most four bytes; false when cut short or longer.
  bool VarLen(uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (!Has(1)) return false;
      const uint8_t b = Byte();
      value = (value << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool Skip(size_t n) {
    if (!Has(n)) return false;
    at_ += n;
    return true;
  }
  const uint8_t* Here() const { return data_ + at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct TempoEvent {
  uint64_t tick;
  uint32_t usPerQuarter;
};

// Sets `error` and returns false, for the readers below.
bool Refuse(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// The status of the next event: its own status byte, else the running status.
bool ReadStatus(Bytes& track, uint8_t running, uint8_t& status, std::string& error) {
  if (!track.Has(1)) return Refuse(error, "an event is cut short");
  status = *track.Here();
  if (status & 0x80) {
    track.Byte();
  } else if (running) {
    status = running;
  } else {
    return Refuse(error, "an event has no status");
  }
  return true;
}

// The data bytes of a channel event, which must be below 128.
bool SkipChannelData(Bytes& track, uint8_t status, std::string& error) {
  const size_t data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
  if (!track.Has(data)) return Refuse(error, "an event is cut short");
  for (size_t i = 0; i < data; ++i)
    if (track.Byte() & 0x80) return Refuse(error, "an event has a bad data byte");
  return true;
}

// A meta event (after its status byte): a tempo change is kept; `endOfTrack`
// tells that it ended the track.
bool ReadMeta(Bytes& track, uint64_t tick, std::vector<TempoEvent>& tempos, bool& endOfTrack, std::string& error) {
  if (!track.Has(1)) return Refuse(error, "a meta event is cut short");
  const uint8_t type = track.Byte();
  uint32_t length = 0;
  if (!track.VarLen(length) || !track.Has(length)) return Refuse(error, "a meta event is cut short");
  if (type == 0x51 && length == 3) {
    const uint8_t* p = track.Here();
    const uint32_t us = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    if (us == 0) return Refuse(error, "a tempo is 0");
    tempos.push_back({tick, us});
  }
  track.Skip(length);
  endOfTrack = type == 0x2F;
  return true;
}

// Reads one track's events; false with the reason in `error`.
bool ReadTrack(Bytes track, uint64_t& lastTick, std::vector<TempoEvent>& tempos, std::string& error) {
  uint64_t tick = 0;
  uint8_t running = 0;
  while (track.Left() > 0) {
    uint32_t delta = 0;
    if (!track.VarLen(delta)) return Refuse(error, "an event time is cut short");
    tick += delta;
    uint8_t status = 0;
    if (!ReadStatus(track, running, status, error)) return false;
    if (status < 0xF0) {
      running = status;
      if (!SkipChannelData(track, status, error)) return false;
    } else if (status == 0xF0 || status == 0xF7) {
      running = 0;
      uint32_t length = 0;
      if (!track.VarLen(length) || !track.Skip(length)) return Refuse(error, "a system exclusive event is cut short");
    } else if (status == 0xFF) {
      running = 0;
      bool endOfTrack = false;
      if (!ReadMeta(track, tick, tempos, endOfTrack, error)) return false;
      if (endOfTrack) break;
    } else {
      return Refuse(error, "an event has a status a file cannot hold");
    }
    lastTick = std::max(lastTick, tick);
  }
  lastTick = std::max(lastTick, tick);
  return true;
}

// What the header chunk tells.
struct MidiHeader {
  uint32_t division = 0;      // ticks per quarter note, when metrical
  double smpteUsPerTick = 0;  // the length of a tick, when SMPTE (else 0)
};

bool ReadHeader(Bytes& file, MidiHeader& header, std::string& error) {
  if (!file.Has(14) || std::memcmp(file.Here(), "MThd", 4) != 0) return Refuse(error, "it is not a MIDI file");
  file.Skip(4);
  const uint32_t headerLength = file.Big(4);
  if (headerLength < 6 || !file.Has(headerLength)) return Refuse(error, "its header is cut short");
  const uint32_t format = file.Big(2);
  const uint32_t declaredTracks = file.Big(2);
  const uint32_t division = file.Big(2);
  file.Skip(headerLength - 6);
  if (format > 2)
    return Refuse(error, "it is of MIDI file format " + std::to_string(format) + ", which does not exist");
  if (declaredTracks == 0) return Refuse(error, "it has no tracks");
  header.division = division;
  if (division & 0x8000) {
    const int fps = -static_cast<int8_t>(division >> 8);
    const uint32_t ticksPerFrame = division & 0xFF;
    if (fps <= 0 || ticksPerFrame == 0) return Refuse(error, "its time division is not valid");
    header.smpteUsPerTick = 1e6 / ((fps == 29 ? 29.97 : fps) * ticksPerFrame);
  } else if (division == 0) {
    return Refuse(error, "its time division is 0");
  }
  return true;
}

// Reads the chunks after the header: the tracks' tempo changes and last
// tick; chunks of other kinds are skipped.
bool ReadTracks(Bytes& file, MidiTiming& timing, std::vector<TempoEvent>& tempos, uint64_t& lastTick,
                std::string& error) {
  while (file.Has(8)) {
    const bool isTrack = std::memcmp(file.Here(), "MTrk", 4) == 0;
    file.Skip(4);
    const uint32_t length = file.Big(4);
    if (!file.Has(length)) return Refuse(error, "a track is cut short");
    if (isTrack) {
      if (!ReadTrack(Bytes(file.Here(), length), lastTick, tempos, error)) return false;
      ++timing.tracks;
    }
    file.Skip(length);
  }
  if (timing.tracks == 0) return Refuse(error, "it has no tracks");
  return true;
}

// The tempo map from the tempo changes of all tracks (SMPTE time has one
// tempo throughout).
void BuildTempoMap(std::vector<TempoEvent> tempos, const MidiHeader& header, MidiTiming& timing) {
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoEvent& a, const TempoEvent& b) { return a.tick < b.tick; });
  if (header.smpteUsPerTick > 0) {
    timing.tempos.push_back({0, 0.0, header.smpteUsPerTick});
    return;
  }
  timing.tempos.push_back({0, 0.0, double(kDefaultUsPerQuarter) / header.division});
  for (const TempoEvent& e : tempos) {
    const MidiTiming::Tempo& last = timing.tempos.back();
    const double ms = last.msAtTick + double(e.tick - last.tick) * last.usPerTick / 1000.0;
    const double usPerTick = double(e.usPerQuarter) / header.division;
    if (e.tick == last.tick) timing.tempos.back().usPerTick = usPerTick;
    else timing.tempos.push_back({e.tick, ms, usPerTick});
  }
}

}  // namespace

uint64_t MidiTiming::TickAt(double ms) const {
  if (tempos.empty() || ms <= 0) return 0;
  size_t i = 0;
  while (i + 1 < tempos.size() && tempos[i + 1].msAtTick <= ms) ++i;
  const Tempo& t = tempos[i];
  // The small allowance keeps a time that falls exactly on a tick on it
  // despite the rounding of the division.
  return t.tick + static_cast<uint64_t>((ms - t.msAtTick) * 1000.0 / t.usPerTick + 1e-6);
}

platform::ReadResult<MidiTiming> ReadMidiTiming(const uint8_t* data, size_t size) {
  MidiTiming timing;
  Bytes file(data, size);
  MidiHeader header;
  std::string error;
  if (!ReadHeader(file, header, error)) return platform::ReadStatus::Corrupt(std::move(error));
  std::vector<TempoEvent> tempos;
  uint64_t lastTick = 0;
  if (!ReadTracks(file, timing, tempos, lastTick, error)) return platform::ReadStatus::Corrupt(std::move(error));
  BuildTempoMap(std::move(tempos), header, timing);
  timing.lengthTicks = lastTick;
  size_t i = 0;
  while (i + 1 < timing.tempos.size() && timing.tempos[i + 1].tick <= lastTick) ++i;
  const MidiTiming::Tempo& t = timing.tempos[i];
  timing.lengthMs = t.msAtTick + double(lastTick - t.tick) * t.usPerTick / 1000.0;
  if (timing.lengthMs > kLongestMs) return platform::ReadStatus::Unsupported("it lasts longer than a day");
  return timing;
}

}  // namespace zanth
