#pragma once
// The timing of a Standard MIDI File: its length in time and the tempo map
// that turns times into ticks, which the sequencer needs for lengths and
// positions (the synthesizer counts in ticks).
//
// The file is checked as it is read: a header chunk "MThd" of formats 0 to
// 2 with metrical time division (ticks per quarter note) or SMPTE division,
// tracks "MTrk" of events with running status, meta and system exclusive
// events, chunks of other kinds skipped. Anything cut short or malformed is
// refused with a reason; nothing is read beyond the bytes given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/read_status.h"

namespace zanth {

struct MidiTiming {
  uint32_t tracks = 0;
  uint64_t lengthTicks = 0;   // the tick of the last event of any track
  double lengthMs = 0;        // that tick in time
  // Tempo changes in tick order: from `tick` on, `usPerTick` microseconds a tick.
  struct Tempo {
    uint64_t tick;
    double msAtTick;
    double usPerTick;
  };
  std::vector<Tempo> tempos;

  // The tick reached at `ms` (the last tick at or before it).
  uint64_t TickAt(double ms) const;
};

// Reads the timing of `bytes`; a failure with our own text.
platform::ReadResult<MidiTiming> ReadMidiTiming(const uint8_t* bytes, size_t size);

}  // namespace zanth
