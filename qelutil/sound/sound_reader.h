#pragma once
// The sound reader (SFile*): PCM from any sound source the tools take.
//
//   - sound files through libsndfile: WAV, AIFF, AU, FLAC, Ogg Vorbis, Opus,
//     CAF, W64 and the rest of what it reads;
//   - the sound tracks of Zanther files (any track, /T), decoded with the
//     decoder library's own chunk decoders;
//   - the sound stream of AVI files (plain PCM; the first sound stream);
//   - raw data of a forced layout (/Y type, /D rate, /K bytes to skip);
//   - a list file (.lst) that names a sound file on one of its lines: that
//     file's sound is read (the list reader of qelutil/input/ leaves such lines to us).
//
// What SFileGet delivers is 8-bit unsigned or 16-bit signed little-endian
// PCM, stereo interleaved left then right, in the source's own layout unless
// /R, /B or /C force another: rates are converted with libsamplerate at its
// best quality, channels are mixed or copied, and 8-bit output from anything
// finer is dithered (triangular, one step wide). /S and /E cut the sound to
// the milliseconds from /S to /E of the source. Sound that needs no
// conversion passes through bit for bit.

#include <cstddef>
#include <cstdint>
#include <string>

#include "qelutil/sound/sound_format.h"

namespace qel::sound {

struct SoundSettings {
  uint32_t rate = 0;        // /R: 0 keeps the source's rate
  uint32_t bits = 0;        // /B: 8 or 16; 0 keeps the source's (16 for finer sources)
  uint32_t channels = 0;    // /C: 1 or 2; 0 keeps the source's
  uint32_t track = 0;       // /T: Zanther sound track from 1; 0 the first with sound
  uint32_t startMs = 0;     // /S
  uint32_t endMs = 0;       // /E: 0 reads to the end
  uint32_t forcedType = 0;  // /Y: 1 8-bit mono, 2 8-bit stereo, 3 16-bit mono, 4 16-bit stereo
  uint32_t forcedRate = 0;  // /D: the rate of forced raw data
  uint32_t skipBytes = 0;   // /K: bytes before forced raw data
};

struct SFile;

// Reads the switches /R /B /C /T /S /E /Y /D /K (GetSwitchNum: a letter in
// either case with a decimal number) from `line` and removes them, leaving
// other text and switches in place; absent switches keep the value in
// `settings`. Values out of range are refused by SFileOpen.
void SFileCommandLine(std::string& line, SoundSettings* settings);

// Opens `name` (Windows-style names are mapped). On failure reports a
// sentence through `progress` (ProgressKind::kError) when given and returns null.
SFile* SFileOpen(const std::string& name, const SoundSettings& settings, SoundProgress progress);

// Reads up to `bytes` bytes (rounded down to whole sample frames) into
// `buffer`; returns the number delivered. 0 with SFileEnded true at the end
// of the sound; a read error is reported through the progress callback and
// also ends the sound.
size_t SFileGet(SFile* file, uint8_t* buffer, size_t bytes);
bool SFileEnded(const SFile* file);
// True when the sound ended on a read error rather than at its end.
bool SFileFailed(const SFile* file);

// The layout SFileGet delivers.
SoundFormat SFileGetFormat(const SFile* file);
// The file actually read (after mapping, or the sound file a list names) and
// the name of its kind ("WAV (Microsoft)", "Zanther", "AVI", "Raw sound"...).
const std::string& SFileResolvedName(const SFile* file);
const std::string& SFileKindName(const SFile* file);

void SFileClose(SFile* file);  // null is ignored

}  // namespace qel::sound
