#pragma once
// Cue sheets: the table of a disc image's tracks, as text.
//
//   FILE "disc.wav" WAVE
//     TRACK 01 AUDIO
//       INDEX 01 00:00:00
//     TRACK 02 AUDIO
//       INDEX 00 03:58:40
//       INDEX 01 04:00:00
//
// A track starts at its INDEX 01 (the pause before it, INDEX 00, belongs to
// the track before) and ends where the next track of the same file starts,
// or at the end of its file. Files of type BINARY hold raw disc audio; other
// types are sound files. Other commands (TITLE, PERFORMER, REM, FLAGS ...)
// are ignored. Keywords are matched without regard to case.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_status.h"

namespace zanth {

struct CueSheet {
  struct File {
    std::string name;  // as written in the sheet
    bool raw = false;  // BINARY: 44.1 kHz 16-bit stereo without a header
  };
  struct Track {
    int number = 0;
    size_t file = 0;            // index into files
    uint64_t startDiscFrames = 0;  // INDEX 01 in the file, in disc frames (75 a second)
  };
  std::vector<File> files;
  std::vector<Track> tracks;  // in the order of the sheet
};

// Reads a cue sheet; a failure with our own text when it is malformed or
// names no track.
platform::ReadResult<CueSheet> ParseCueSheet(std::string_view text);

}  // namespace zanth
