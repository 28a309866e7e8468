#pragma once
// Time formats of the multimedia devices: how positions and lengths are
// written in command strings and answers.
//
// Inside, a position is a count of sample frames from the start of the
// media. milliseconds and samples are plain decimal numbers; bytes count the
// frames' bytes; frames are the disc's frames (75 a second); msf is
// "mm:ss:ff" from the start of the disc, and tmsf "tt:mm:ss:ff", a track and
// the time from that track's start. In command strings msf and tmsf may be
// cut short ("2" is the start of track 2 in tmsf, "1:30" a minute and a half
// in msf); answers always have every field, two digits each (minutes may
// have more).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_status.h"

namespace zanth {

enum class MciTimeFormat { kMilliseconds, kSamples, kBytes, kFrames, kMsf, kTmsf };

// The name answers use ("milliseconds", "samples", "bytes", "frames", "msf", "tmsf").
std::string_view MciTimeFormatName(MciTimeFormat format);

// Reads a time format's name ("ms" stands for milliseconds); false for a word
// that names none.
bool ParseMciTimeFormat(std::string_view word, MciTimeFormat& format);

// What a device's positions are measured against.
struct MciTimeBase {
  uint32_t sampleRate = 44100;
  uint32_t bytesPerFrame = 4;
  std::vector<uint64_t> trackStarts{0};  // first frame of each track, track 1 first
  uint64_t length = 0;                   // frames
};

// The track (1-based) that holds `frame`.
int MciTrackAt(const MciTimeBase& base, uint64_t frame);
// The length of track `track` (1-based) in frames.
uint64_t MciTrackLength(const MciTimeBase& base, int track);

// A position in the format (tmsf: the track that holds it and the time from
// that track's start).
std::string FormatMciPosition(uint64_t frame, MciTimeFormat format, const MciTimeBase& base);
// A length in the format; in tmsf a length is written as msf.
std::string FormatMciLength(uint64_t frames, MciTimeFormat format, const MciTimeBase& base);

// Reads a position written in the format (in frames); a failure with our own
// text for text that is no position of this format, or a track the media
// lacks. Positions past the end are not refused here.
platform::ReadResult<uint64_t> ParseMciPosition(std::string_view text, MciTimeFormat format,
                                                const MciTimeBase& base);

}  // namespace zanth
