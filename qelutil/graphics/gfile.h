#pragma once
// The graphics reader: one interface over single pictures, animations and
// films (BMP, PCX, TGA, GIF, PNG and animated PNG, JPEG, TIFF, FLI/FLC, AVI,
// Zanther files), numbered series ("Exam???.BMP*1-149") and list files
// (".LST", one file or series per line with its own /S and /E). Every frame
// comes out as 8-bit pixels with a 256-entry palette (or 24-bit RGB in true
// colour mode), cut to the sub-frame and with the palette treatment the
// command line asks for.
//
//   GFileSettings settings;                 // defaults
//   GFileCommandLine(line, settings);       // takes /S /E /F /A /Q /I /U /$ /T /D /X /Y /W /H /& out of `line`
//   GFile* g = GFileOpen("film.avi", 1, &settings, "Analyzing", Progress);
//   while (GFileGet(g)) Use(g->pixels, g->rowWidth, g->palette);
//   GFileClose(g);
//
// Errors (missing files, bad data, hostile sizes) are reported once through
// the progress callback with ProgressKind::kError and a message that names the file; the
// call then fails (null handle, or 0 from GFileGet). Not thread-safe: one
// thread uses a handle.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qelutil/graphics/gfile_progress.h"

namespace qel::graphics {

// Graphics settings of the command line. A value of -1 means "not given".
struct GFileSettings {
  int32_t startFrame = -1;       // /S: first frame to read, counted from 1
  int32_t endFrame = -1;         // /E: last frame to read, counted from 1
  double forceRate = 0;          // /F#.#: frames per second to report (frames unchanged)
  double adjustRate = 0;         // /A#.#: frames per second to reach by repeating or dropping frames
  int32_t colours = 256;         // /Q: most palette entries a made palette may use (2 to 256)
  int32_t paletteStart = -1;     // /I: first index of a made palette; -1 centres it
  int32_t paletteEvery = 0;      // /U: make a new palette every this many frames (0: one for the run with
                                 // /P1; with /P2 one per input palette, or per true-colour frame)
  int32_t rotationReserve = 0;   // /$: entries at the end of the range left free for rotation
  int32_t halftone = 0;          // /T: 0 dither true-colour input, 1 always dither, 2 never
  int32_t systemColours = 0;     // /D: 0 system colours in a made palette, 1 always, 2 never
  int32_t subX = 0, subY = 0;    // /X /Y: top-left corner of the sub-frame
  int32_t subW = 0, subH = 0;    // /W /H: its size (0: to the edge)
  std::string paletteFile;       // /&: a graphics file whose palette every frame is mapped to
};

// Reads the graphics switches out of `line` (removing each one found, so a "/"
// left over means an unknown switch). Returns false when a value is out of its
// range (the message goes to `error`).
bool GFileCommandLine(std::string& line, GFileSettings& settings, std::string* error = nullptr);

// The usage lines of the graphics switches named in `switches` (letters such
// as "SEFA", in the order wanted), each line ending in CR LF; the choices of
// /T, /D and /P are indented by `choiceIndent` spaces.
std::string GFileSwitchHelp(std::string_view switches, int choiceIndent);

// Palette modes of GFileOpen and OGFileCreate.
constexpr uint32_t kGFileTrueColour = 0;   // pixels are 24-bit RGB (no palette work)
constexpr uint32_t kGFileCopyPalette = 1;  // keep 8-bit palettes; true colour gets made palettes
constexpr uint32_t kGFileOnePalette = 2;   // one made palette for the whole run
constexpr uint32_t kGFileNewPalettes = 3;  // a new made palette whenever the input's changes

struct GFileState;

// An open reader. Callers read the fields; only the library writes them.
struct GFile {
  std::string name;              // resolved name (the native path of the file, series pattern or list)
  std::string kindName;          // "BMP", "GIF", "AVI", "Zanther", "Series", "List", ...
  uint32_t kind = 0;             // 129 Zanther, 512 a file without picture (a sound file), others graphics
  int32_t fileWidth = 0;         // the file's picture size, before the sub-frame
  int32_t fileHeight = 0;
  int32_t width = 0;             // frame size delivered (the sub-frame)
  int32_t height = 0;
  int32_t rowWidth = 0;          // bytes per row of `pixels`: width (x3 in true colour) rounded up to 4
  int32_t bufferHeight = 0;      // rows in `pixels`: height rounded up to 4 (extra rows are 0)
  int32_t depth = 8;             // bits per pixel of the input
  int32_t frameCount = 0;        // frames GFileGet will deliver
  int32_t firstFrame = 0;        // index in the input of the first delivered frame (0-based)
  int32_t frameRate = 0;         // > 0 ms per frame, < 0 its magnitude in 10-us units, 0 untimed
  uint32_t rateNumerator = 0;    // frames per second as a fraction
  uint32_t rateDenominator = 1;
  uint64_t fileSize = 0;         // bytes of the whole input (every file of a series or list)
  uint64_t startOffset = 0;      // where the video data starts inside the file (AVI: the movie list)
  bool computesPalette = false;  // palettes are made here, not copied from the input
  bool hasSound = false;         // the input carries sound or a list named a sound file
  std::string soundFile;         // the file to take the sound from (the input itself, or a list's sound line)
  uint32_t trackFormat[8] = {};  // Zanther files: the sound track descriptors
  void* zanth = nullptr;         // Zanther files: the decoder handle (Zanth*), owned by the reader
  // Damaged Zanther files among the input, one line each: "<file> is damaged
  // (<reason>); <n> frames recovered." Their playable frames are delivered;
  // the caller shows these as warnings.
  std::vector<std::string> damage;

  // The current frame, valid after GFileGet.
  uint8_t* pixels = nullptr;     // rowWidth * bufferHeight bytes
  uint8_t palette[768] = {};     // red, green, blue per entry
  int32_t paletteFirst = 0;      // range of entries the frame's pixels use
  int32_t paletteCount = 256;
  uint32_t frameOriginalSize = 0;  // bytes the frame took in the input
  uint32_t frameDelay10us = 0;     // how long the input shows this frame (0 untimed)
  int32_t framesRead = 0;          // frames delivered since open or reset

  std::unique_ptr<GFileState> state;
  GFile();
  ~GFile();
};

// Opens `name`: a file, a series "Name???.ext*first-last", or a list file. A
// null `settings` means defaults. `statusLabel` prefixes progress texts. Null
// after an error report on failure. A sound file opens as kind 512 with no frames.
GFile* GFileOpen(const char* name, uint32_t paletteMode, const GFileSettings* settings, const char* statusLabel,
                 GFileProgress progress);

// Reads the next frame into g->pixels and g->palette. Returns 0 at the end or
// on an error (reported as an error), 1 for a frame with the same palette as
// the previous one, 2 for a frame whose palette changed (always for the first).
// `destination` (optional) also receives the frame: `destinationHeight` rows
// of `destinationPitch` bytes. `brightnessPercent` (100 unchanged) and `gamma`
// (1.0 unchanged) adjust the palette; `flags` is reserved and must be 0.
int GFileGet(GFile* g, uint8_t* destination = nullptr, int32_t destinationPitch = 0, int32_t destinationHeight = 0,
             int32_t brightnessPercent = 100, double gamma = 1.0, uint32_t flags = 0);

// Back to the first frame.
void GFileReset(GFile* g);

// Takes the palettes of later reads from a flic recorded earlier (one frame
// per read, as QelOFlicPutNext wrote them): frame i of the next pass gets the
// palette of the recording's frame i, and its pixels are mapped to it. Returns
// false (and leaves the reader as it was) when the recording cannot be read.
bool GFileReplayPalettes(GFile* g, const char* flicName);

// Sets the palette range of the next frame (a replay keeps the ranges it recorded).
void GFileSetPaletteRange(GFile* g, int32_t first, int32_t count);

// Changes the label put before progress texts.
void GFileSetStatusLabel(GFile* g, const char* label);

void GFileClose(GFile* g);

}  // namespace qel::graphics
