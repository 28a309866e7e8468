// Feeds arbitrary text to the multimedia command interpreter: each line is a
// command string run as MCISENDSTRING runs it (a "play ... wait" ends at
// once), read as a position in every time format, and the whole input as a
// cue sheet. Every answer must be text, never a crash; devices are closed at
// the end.

#include <cstdint>
#include <string>
#include <string_view>

#include "player/mci/cue_sheet.h"
#include "player/mci/interpreter.h"
#include "player/mci/time_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zanth::MciTimeBase base;
  base.trackStarts = {0, 1000, 50000};
  base.length = 90000;
  zanth::MciInterpreter mci;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const std::string answer = mci.SendString(line, [] { return false; });
    if (answer.size() > 4096) __builtin_trap();  // answers are short texts
    for (auto format : {zanth::MciTimeFormat::kMilliseconds, zanth::MciTimeFormat::kSamples,
                        zanth::MciTimeFormat::kBytes, zanth::MciTimeFormat::kFrames, zanth::MciTimeFormat::kMsf,
                        zanth::MciTimeFormat::kTmsf}) {
      const platform::ReadResult<uint64_t> frame = zanth::ParseMciPosition(line, format, base);
      if (frame) (void)zanth::FormatMciPosition(frame.value(), format, base);
    }
    start = end + 1;
  }
  (void)zanth::ParseCueSheet(text);
  mci.CloseAll();
  return 0;
}
