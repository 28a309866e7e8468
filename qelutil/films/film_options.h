#pragma once
// What the programs that write films (.mkv .mp4 .webm) share: the long options
//   --track=N    the sound track of a Zanther input, numbered as Audiox numbers
//                them (for other inputs, their Nth sound stream); default the
//                first track with sound
//   --no-sound   a film without sound
//   --quality=N  1 (smallest) to 100 (best) for .mp4 and .webm
// and the hook-up of the input's sound to the writer. Here the graphics
// library's writers meet the sound reader; neither knows the other.

#include <cstdint>
#include <memory>
#include <string>

#include "qelutil/graphics/gfile.h"
#include "qelutil/graphics/ogfile.h"
#include "qelutil/sound/sfile_ptr.h"

namespace qel::films {

struct FilmOptions {
  int32_t track = 0;
  bool noSound = false;
  int32_t quality = 70;
};

// Takes the options out of `line`. False, with a sentence in `error`, when a value is not usable.
bool FilmCommandLine(std::string& line, FilmOptions& options, std::string* error);

// For a film writer: sets its quality and, unless --no-sound or the input has
// none, opens the input's sound (the part of it that the frames read cover)
// and hands it to the writer. The returned sound must stay open until
// OGFileClose. False after a report through `progress` when the sound cannot
// be opened. Other writers are left alone.
bool AttachFilmSound(qel::graphics::OGFile* writer, const qel::graphics::GFile& reader, const qel::graphics::GFileSettings& settings, const FilmOptions& options,
                     qel::sound::SoundProgress progress, qel::sound::SFilePtr& sound);

}  // namespace qel::films
