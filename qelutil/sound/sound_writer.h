#pragma once
// The sound writer (CSFile*): reads the sound of an input through the sound
// reader and writes it as the sound chunks of a Zanther file's track 0, one
// chunk per frame, as much sound per chunk as the caller asks for.
//
// Level 0 is lossless: Huffman-DPCM with trees built for each chunk; the
// chunks decode to exactly the bytes the reader delivered (8- or 16-bit,
// mono or stereo, as the input or /R /B /C say). Levels 1 (nearly
// transparent) to 9 (smallest) use the transform codec with a masking model;
// such a track is always 16-bit. The variant (cosine transform per channel,
// or one Fourier transform of the interleaved channels, which suits stereo
// whose channels are much alike) is chosen by trying both on the first
// seconds of the sound.
//
// A chunk is a u32 chunk length (counting itself), a u32 decoded length (the
// PCM bytes it decodes to) and the payload. Transform chunks may end in the
// middle of a block: the decoder keeps the rest for the next chunk, and the
// writer never puts a block into two chunks, so every chunk decodes from its
// own bytes and the state the chunks before it left.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "qelutil/sound/sound_format.h"

namespace qel {
struct QelFile;
}

namespace qel::sound {

struct CSFileSettings {
  int32_t lossyLevel = 0;  // /L: 0 lossless, 1..9 lossy; below 0 the caller makes no sound
  uint32_t rate = 0;       // /R: 0 keeps the input's
  uint32_t bits = 0;       // /B: 8 or 16; 0 keeps the input's
  uint32_t channels = 0;   // /C: 1 or 2; 0 keeps the input's
};

// Reads /L /R /B /C from `line` (GetSwitchNum) and removes them; absent
// switches keep the value in `settings`.
void CSFileCommandline(std::string& line, CSFileSettings* settings);

struct CSFileOptions {
  CSFileSettings settings;
  bool ringFrame = false;  // the video ends with a ring frame: the sound loops (below)
  uint32_t lengthMs = 0;   // the video's length
  uint32_t startMs = 0;    // the part of the input's sound that belongs to the video
  uint32_t endMs = 0;      // 0: to the end
  uint32_t track = 0;      // the input's sound track (as the reader's /T)
};

struct CSFile;

// Opens the sound of `input` (any source the sound reader takes). Null, with
// a report through `progress` (ProgressKind::kError), when it has no usable sound.
//
// With `ringFrame` the sound is taken as a loop of `lengthMs` (cut or padded
// with silence to that length): once it is used up the chunks go on from its
// start, so the sound the last frames and the ring frame carry ahead of the
// picture is the start of the loop, as a looping player needs.
CSFile* CSFileOpen(const std::string& input, const CSFileOptions& options, SoundProgress progress);

// Where chunks go: called once per chunk with its bytes; returns false on a
// write error.
using SoundChunkSink = std::function<bool(const uint8_t* data, size_t size)>;
void CSFileSetOutput(CSFile* file, SoundChunkSink sink);
// Chunks written at the current position of a buffered output file (the
// Zanther file being written); a write error sets the file's write-error
// flag, which the caller tests, and is reported once.
void CSFileSetOutput(CSFile* file, qel::QelFile* output);

// Takes up to `bytes` bytes of sound (whole sample frames of CSFileGetFormat)
// and writes one chunk holding them. Returns the bytes of sound placed; 0
// when nothing was written: the sound is used up, a read or write error
// (reported through the progress callback), or, in lossless mode, a request
// for less than a quarter of a second of sound (each lossless chunk carries
// its own trees; the next, larger request takes the sound) unless it is one
// of the last requests of a looping video, which are always placed. A
// lossless request under three quarters of a second also waits when its
// sound codes smaller together with the sound that follows; so the sound
// falls at most that much (and a frame) behind the requests, never ahead.
uint32_t CSFilePut(CSFile* file, uint32_t bytes);

// The layout of the track: the rate, bits and channels the chunks decode to.
SoundFormat CSFileGetFormat(const CSFile* file);
// The track descriptor for the file header: rate, present, compressed,
// stereo, 16-bit and transform bits, and the variant bit (26) when the
// cosine variant was chosen. Write it to the header as it stands: a header
// that marks transform coding without the variant bit makes the decoder use
// the Fourier variant.
uint32_t CSFileTrackFormat(const CSFile* file);

void CSFileClose(CSFile* file);  // null is ignored

}  // namespace qel::sound
