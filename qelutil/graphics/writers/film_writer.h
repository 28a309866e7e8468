#pragma once
// Films of today's formats written with libavformat and libavcodec:
//   .mkv   FFV1 video (lossless: every pixel is the frame's exact colour) with
//          FLAC sound: the archival master;
//   .mp4   H.264 (libx264) with AAC sound: for sharing;
//   .webm  VP9 (libvpx) with Opus sound at 48 kHz.
// Odd frame sizes are padded to even ones for H.264 and VP9 with the last
// column and row repeated; nothing is cropped. The stream's time base is the
// frame rate itself, so every frame's time is exact. The file is written under
// a temporary name and renamed when it is complete.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "qelutil/graphics/film_sound.h"
#include "qelutil/graphics/writers/animation_writers.h"

namespace qel::graphics {

enum class FilmKind { kMatroska, kMp4, kWebm };

// The film kind an output extension ("mkv", "mp4", "webm"; lower case) names.
bool FilmKindOf(const std::string& extension, FilmKind* kind);

// The quality scale of --quality: 1 (smallest) to 100 (best). Not used for .mkv.
constexpr int kFilmQualityDefault = 70;

class FilmWriter : public FramesWriter {
 public:
  // Both only before the first frame.
  virtual void SetQuality(int quality) = 0;
  virtual void SetSound(FilmSound sound) = 0;
  // The message of the last failure.
  virtual const std::string& error() const = 0;
};

// `rateNumerator / rateDenominator` frames per second.
std::unique_ptr<FilmWriter> MakeFilmWriter(FilmKind kind, const WriterSetup& setup, uint32_t rateNumerator,
                                           uint32_t rateDenominator, std::string& error);

}  // namespace qel::graphics
