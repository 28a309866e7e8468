#pragma once
// zthinfo: what the library's readers can tell about a file. Graphics and
// video files give their picture geometry and timing, Zanther files their
// statistics and sound tracks, sound files their sound layout; every name the
// file system knows gives its size (when no picture report stands), date and
// attributes. It writes nothing.
//
//   zthinfo [--json] FileName
//
// The report goes to standard output, lines ending in a line feed; with
// --json the same facts are printed as one JSON object on one line. A name
// that no reader opens and the file system does not know gives
// "Error opening file." with the name and the system's reason on standard
// error. A file that no reader recognises, or that a reader finds damaged,
// gets a line saying so in the report.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "qelutil/media/av_input.h"

namespace zthinfo {

struct TrackFacts {
  int slot = 0;           // 1 to 8
  uint32_t rateHz = 0;    // descriptor bits 0-23
  int bits = 8;
  bool stereo = false;
  bool quorAudio = false;  // coded with the transform codec
};

struct GraphicsFacts {
  std::string kindName;
  uint32_t kind = 0;  // 129 Zanther, 512 no picture, others plain graphics
  int64_t width = 0, height = 0, frames = 0, depth = 0;
  uint32_t rateNumerator = 0, rateDenominator = 1;  // frames per second
  uint64_t fileSize = 0;
  // Zanther files only.
  bool zanther = false;
  uint32_t largestFrame = 0, peakSecondBytes = 0, peakSecondFrame = 0, headerFlags = 0;
  uint32_t restartPoints = 0;  // frames marked as restart points (ZanthC --seekable)
  std::vector<TrackFacts> tracks;
};

struct SoundFacts {
  std::string kindName;
  uint32_t rate = 0, bits = 0, channels = 0;
};

struct EntryFacts {
  bool directory = false;
  uint64_t size = 0;
  std::time_t modified = 0;
  bool archive = false, readOnly = false, hidden = false, system = false;
};

struct FileFacts {
  std::string name;                      // as given
  std::string resolvedName;              // the file the readers read
  std::optional<std::string> graphicsKind;  // the graphics reader opened (its kind name)
  std::optional<GraphicsFacts> graphics;    // a picture report stands (not a file without picture)
  std::optional<SoundFacts> sound;
  std::optional<qel::media::AvFileFacts> film;  // a film or sound file read through libavformat
  std::optional<EntryFacts> entry;       // the file system knows the name
  // A file no reader could read: the reader's own error when one recognised
  // it and found it damaged, else "Not a recognised graphics or sound file.".
  // A damaged or cut-short Zanther file (any file with a Zanther signature
  // that is not whole): "Damaged Zanther file: <reason>; <n> playable
  // frames.". Empty for files a reader read whole and for folders.
  std::string problem;
  bool ok() const { return graphicsKind || sound || entry; }
};

// Opens `name` with the graphics reader, then (unless it is a Zanther file)
// the sound reader, and looks it up in the file system. Windows-style names
// are mapped. What the readers said when they failed becomes `problem`.
FileFacts GatherFacts(const std::string& name);

// The report, lines separated by CR LF, every line after the first starting
// with four blanks. The date is in local time.
std::string FormatReport(const FileFacts& facts);

// The same facts as one JSON object (no line feed).
std::string FormatJson(const FileFacts& facts);

// Runs the tool on its command line (the file name, quotes allowed). Returns
// 0 when the file was reported without a problem, else 1 (nothing could be
// reported, or the report names a problem).
int Run(const std::string& line, bool json);

const char* UsageText();

}  // namespace zthinfo
