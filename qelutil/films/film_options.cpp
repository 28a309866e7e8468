/*
 * Reads the long options shared by the film writers and connects an input's sound to a film
 * writer. FilmCommandLine reads --track, --no-sound and --quality out of the line and checks their
 * ranges. AttachFilmSound sets the writer's quality, opens the input's sound, cut to the frames
 * read when /S or /E is given, and passes FeedFrom's pull feed to the writer. The feed reads from
 * that open sound, so the sound must outlive the writer.
 */
#include "qelutil/films/film_options.h"

#include "qelutil/switches.h"

namespace qel::films {
namespace {

// The sound reader's output as the writer pulls it; `sound` must deliver
// 16-bit PCM and outlive the writer.
qel::graphics::FilmSound FeedFrom(qel::sound::SFile* sound) {
  const qel::sound::SoundFormat f = qel::sound::SFileGetFormat(sound);
  qel::graphics::FilmSound feed;
  feed.rate = f.rate;
  feed.channels = f.channels;
  feed.read = [sound, f](int16_t* out, size_t frames) {
    size_t bytes = qel::sound::SFileGet(sound, reinterpret_cast<uint8_t*>(out), frames * f.blockAlign());
    while (bytes == 0 && !qel::sound::SFileEnded(sound)) bytes = qel::sound::SFileGet(sound, reinterpret_cast<uint8_t*>(out), frames * f.blockAlign());
    return bytes / f.blockAlign();
  };
  feed.failed = [sound] { return qel::sound::SFileFailed(sound); };
  return feed;
}

}  // namespace


bool FilmCommandLine(std::string& line, FilmOptions& options, std::string* error) {
  bool trackValid = true, qualityValid = true;
  options.track = GetLongOptionNum(line, "track", options.track, nullptr, &trackValid);
  // --no-sound can only turn the option on; an earlier true stays.
  options.noSound = GetLongOption(line, "no-sound") || options.noSound;
  options.quality = GetLongOptionNum(line, "quality", options.quality, nullptr, &qualityValid);
  // Track 0, the default, passes the check.
  if (!trackValid || options.track < 0 || options.track > 99) {
    if (error) *error = "--track takes a sound track number from 1 (--track=2).";
    return false;
  }
  if (!qualityValid || options.quality < 1 || options.quality > 100) {
    if (error) *error = "--quality takes a number from 1 (smallest) to 100 (best).";
    return false;
  }
  return true;
}

bool AttachFilmSound(qel::graphics::OGFile* writer, const qel::graphics::GFile& reader, const qel::graphics::GFileSettings& settings, const FilmOptions& options,
                     qel::sound::SoundProgress progress, qel::sound::SFilePtr& sound) {
  // Writers that take no sound are left untouched, their quality included.
  if (!qel::graphics::OGFileTakesSound(writer)) return true;
  qel::graphics::OGFileSetQuality(writer, options.quality);
  if (options.noSound || !reader.hasSound) return true;
  qel::sound::SoundSettings s;
  s.bits = 16;
  s.track = static_cast<uint32_t>(options.track);
  // Frames cut with /S or /E take their stretch of the sound with them (not
  // with /A, whose frames no longer follow the input's times).
  const uint64_t delay10us = reader.frameRate < 0 ? static_cast<uint64_t>(-int64_t{reader.frameRate})
                                                  : static_cast<uint64_t>(reader.frameRate) * 100;
  if (settings.adjustRate <= 0 && settings.forceRate <= 0 && delay10us > 0 &&
      (settings.startFrame > 0 || settings.endFrame > 0)) {
    // Example: firstFrame 25, frameCount 50 and 4000 units per frame give startMs 25 x 4000 / 100
    // = 1000 and endMs 75 x 4000 / 100 = 3000.
    s.startMs = static_cast<uint32_t>(uint64_t(reader.firstFrame) * delay10us / 100);
    s.endMs = static_cast<uint32_t>((uint64_t(reader.firstFrame) + uint64_t(reader.frameCount)) * delay10us / 100);
  }
  // A list's named sound file is used when there is one, else the input itself.
  const std::string name = reader.soundFile.empty() ? reader.name : reader.soundFile;
  sound.reset(qel::sound::SFileOpen(name, s, progress));
  if (!sound) return false;
  qel::graphics::OGFileSetSound(writer, FeedFrom(sound.get()));
  return true;
}

}  // namespace qel::films
