#pragma once
// The graphics writer: frames of 8-bit pixels with a palette (or 24-bit RGB
// in true colour mode) into a file whose format the output name's extension
// chooses:
//   .flc .fli  flic animation (FLC)            .avi  uncompressed 8-bit AVI
//   .gif       GIF, animated when several frames
//   .png .apng PNG, animated PNG when several frames
//   .mkv       FFV1 (lossless) with FLAC sound   .mp4  H.264 with AAC sound
//   .webm      VP9 with Opus sound (see film_writer.h)
//   .bmp .dib .pcx .tga .jpg .jpeg .tif .tiff  one picture per frame: a single
//              frame goes to the name itself, a series to numbered names
//              ("Out???.bmp" fills the question marks; "out.bmp" becomes
//              out0001.bmp, out0002.bmp, ...)
// Every file is written under a temporary name and renamed when OGFileClose
// keeps the output, so a failed or cancelled run leaves no output file and
// no temporary file.
//
//   OGFile* w = OGFileCreate(nullptr, "out.gif", frames, 15, 1, width, height, rowWidth, Progress, 2, 1);
//   for (...) { OGFilePut(w, pixels, palette); if (w->writeError) break; }
//   OGFileClose(w, !stopped);

#include <cstdint>
#include <memory>
#include <string>

#include "qelutil/graphics/film_sound.h"
#include "qelutil/graphics/gfile_progress.h"

namespace qel::graphics {

struct OGFileState;

struct OGFile {
  std::string name;          // the output name (the first name of a series)
  std::string lastName;      // a series: the name of the last frame written so far
  std::string kindName;      // "FLC", "AVI", "GIF", "PNG", "BMP", ...
  bool writeError = false;   // sticky: a write failed ("probably out of disk space")
  int32_t framesWritten = 0;
  std::unique_ptr<OGFileState> state;
  OGFile();
  ~OGFile();
};

// Mode bits of OGFileCreate.
constexpr uint32_t kOGFileLeaveZanther = 1;  // return null, quietly, for a .zth name (the caller writes those)
constexpr uint32_t kOGFileOverwrite = 2;     // replace an existing output without asking

// Creates a writer. `rateNumerator / rateDenominator` is frames per second;
// `width` x `height` the frame size; `rowWidth` the bytes per row of the
// pixels handed to OGFilePut; `paletteMode` 0 means the pixels are RGB.
// `statusWindow` is not used here. An existing output without
// kOGFileOverwrite is replaced only when qel::overwrite agrees (it asks on a
// terminal and refuses otherwise); a refusal sends a stop request (ProgressKind::kStop).
// Returns null after an error report when the name's format is unknown or the
// file cannot be created; null without a report for a .zth name with
// kOGFileLeaveZanther.
OGFile* OGFileCreate(void* statusWindow, const char* name, int32_t frameCount, uint32_t rateNumerator,
                     uint32_t rateDenominator, int32_t width, int32_t height, int32_t rowWidth, GFileProgress progress,
                     uint32_t mode, uint32_t paletteMode);

// Writes the next frame (`palette` 768 bytes; ignored for RGB pixels).
// Returns false and sets writeError when writing fails.
bool OGFilePut(OGFile* w, const uint8_t* pixels, const uint8_t* palette);

// The display time of the next frame, for formats that keep one per frame
// (GIF, animated PNG); others keep the rate given at creation.
void OGFileSetNextDelay(OGFile* w, uint32_t delay10us);

// What was written, for a message: the output's name, or for a series of
// several files the first and the last name and the count
// ("conv/fr0001.bmp to conv/fr0003.bmp (3 files)").
std::string OGFileWrittenNames(const OGFile* w);

// Films (.mkv .mp4 .webm) carry sound and have a quality (1 to 100, --quality);
// both are set before the first frame. The sound is pulled from `sound` as the
// frames are written and to its end at OGFileClose (qelutil/films/ hooks up
// the input's sound). Other writers ignore both.
bool OGFileTakesSound(const OGFile* w);
void OGFileSetQuality(OGFile* w, int32_t quality);
void OGFileSetSound(OGFile* w, FilmSound sound);

// Finishes the output. With `keep` false, after a write error, or when the
// progress callback asked to stop, every file written is removed instead.
// Returns true when the output was kept. Frees the writer.
bool OGFileClose(OGFile* w, bool keep = true);

}  // namespace qel::graphics
