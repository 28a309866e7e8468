// Feeds arbitrary bytes to the reader of MIDI file timing, which the
// sequencer runs on every file a script opens before the synthesizer sees it.

#include <cstdint>
#include <string>

#include "player/mci/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const platform::ReadResult<zanth::MidiTiming> read = zanth::ReadMidiTiming(data, size);
  if (read) {
    const zanth::MidiTiming& timing = read.value();
    if (timing.tempos.empty() || timing.lengthMs < 0) __builtin_trap();
    (void)timing.TickAt(timing.lengthMs / 2);
    (void)timing.TickAt(timing.lengthMs);
  } else if (read.status().message().empty()) {
    __builtin_trap();  // a refusal always says why
  }
  return 0;
}
