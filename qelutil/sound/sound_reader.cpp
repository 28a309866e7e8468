/*
 * Opens a sound source for a path and turns what it delivers into the PCM the reader promises.
 * OpenSource picks the source: forced raw data, a list's sound file, a Zanther file by its first
 * bytes, an AVI or libsndfile file, and last libavformat. An SFile then pulls float frames from
 * the source (Pull), remixes channels, passes them through libsamplerate when the rate changes
 * (Stage), and quantizes them with optional dither (Convert) as SFileGet asks for bytes. SFileOpen
 * sets the formats, resampler and cut before the first SFileGet.
 */
#include "qelutil/sound/sound_reader.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/paths.h"
#include "qelutil/sound/sound_source.h"
#include "qelutil/input/input_sequence.h"
#include "qelutil/media/av_input.h"
#include "qelutil/switches.h"

namespace qel::sound {

namespace {

// Source frames taken per Pull; Stage also sizes the resampler's output buffer from it.
constexpr size_t kPullFrames = 4096;

bool EndsWithIgnoringCase(const std::string& name, const char* tail) {
  const size_t n = std::strlen(tail);
  // Compares only the last strlen(tail) characters; a name shorter than the tail never matches.
  return name.size() >= n && platform::EqualsIgnoringCase(std::string_view(name).substr(name.size() - n), tail);
}

// The same answer in other words.
platform::ReadStatus Reworded(const platform::ReadStatus& status, std::string message) {
  using platform::ReadCode;
  using platform::ReadStatus;
  // Keeps the failure's kind when it is truncation, corruption or lack of memory; any other kind
  // is reported as unsupported.
  switch (status.code()) {
    case ReadCode::kTruncated: return ReadStatus::Truncated(std::move(message));
    case ReadCode::kCorrupt: return ReadStatus::Corrupt(std::move(message));
    case ReadCode::kOutOfMemory: return ReadStatus::OutOfMemory(std::move(message));
    default: return ReadStatus::Unsupported(std::move(message));
  }
}

SourceResult OpenSource(const std::string& path, const SoundSettings& s, int depth, std::string* resolved) {
  using platform::ReadStatus;
  *resolved = path;
  // A forced type skips all detection: the bytes are taken as raw PCM of that layout.
  if (s.forcedType != 0) {
    auto bytes = qel::input::OpenFileSource(path);
    if (!bytes) return ReadStatus::Unsupported("The file cannot be opened.");
    return OpenRawSource(std::move(bytes), s.forcedType, s.forcedRate, s.skipBytes);
  }
  // Only the path the user gave is read as a list; the sound file a list names is opened at depth
  // 1, so it is never expanded as a list again.
  if (depth == 0 && EndsWithIgnoringCase(path, ".lst")) {
    // The list reader knows the list's lines; its sound line is ours.
    qel::input::InputSequence list;
    std::string listError;
    if (!qel::input::ExpandInput(path, list, listError)) return ReadStatus::Corrupt(listError);
    if (list.soundFile.empty()) return ReadStatus::Unsupported("The list file names no sound file.");
    return OpenSource(list.soundFile, s, depth + 1, resolved);
  }
  auto bytes = qel::input::OpenFileSource(path);
  if (!bytes) return ReadStatus::Unsupported("The file cannot be opened.");
  uint8_t head[12] = {};
  const bool haveHead = bytes->ReadAt(0, head, sizeof(head));
  if (haveHead && (std::memcmp(head, "ZTH2", 4) == 0 || std::memcmp(head, "ZTH4", 4) == 0)) {
    return OpenZantherSource(std::move(bytes), s.track);
  }
  // The AVI and libsndfile sources open the path themselves, so this handle is closed first.
  bytes.reset();
  const bool avi = haveHead && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "AVI ", 4) == 0;
  SourceResult source = avi ? OpenAviSource(path, nullptr, 0) : OpenSndfileSource(path);
  if (source) return source;
  // Films and the sound formats the readers above do not take (compressed
  // sound in AVIs, MP4, Matroska, MP3, AAC ...) go through libavformat.
  SourceResult film = OpenFilmSource(qel::input::OpenFileSource(path), s.track, s.rate, s.channels);
  if (film) return film;
  const ReadStatus why = film.status();
  // A film failure that only says the input is no film, or says nothing, tells less than the first
  // reader's failure, which is returned instead; otherwise the fragment gets a capital first
  // letter and a full stop.
  if (why.message() == qel::media::kNotAFilm || why.message().empty()) return source;
  std::string sentence = why.message();
  sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
  return Reworded(why, sentence + ".");
}

}  // namespace

struct SFile {
  std::unique_ptr<SoundSource> source;
  SoundProgress progress = nullptr;
  std::string resolved;
  SoundFormat in, out;
  uint64_t framesLeft = ~uint64_t{0};  // source frames still to take (the /E cut)
  // Set once the source returns no frames (its end, an error or the /E cut used up); Stage then
  // lets the resampler flush.
  bool sourceEnded = false;
  // Once set, SFileGet delivers nothing more; Fail sets it too.
  bool ended = false;
  bool failed = false;
  bool dither = false;

  // Source frames in the output's channel layout, waiting for the resampler.
  std::vector<float> input;
  size_t inputAt = 0;  // frames of `input` consumed
  size_t inputFrames = 0;
  SRC_STATE* resampler = nullptr;
  // Set once the resampler, told the input has ended, produces no more frames.
  bool resamplerDone = false;
  // Frames ready for output (after the resampler).
  std::vector<float> staged;
  size_t stagedAt = 0, stagedFrames = 0;
  uint32_t noise = 0x2545F491;  // dither generator state

  ~SFile() {
    if (resampler) src_delete(resampler);
  }

  // A xorshift step on `noise`, scaled to [0, 1); Convert subtracts two draws for triangular
  // dither in (-1, 1), one 8-bit step either way.
  float NextUniform() {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    return static_cast<float>(noise) / 4294967296.0f;
  }

  void Fail(const std::string& what) {
    failed = true;
    ended = true;
    if (progress) progress(("Error reading the sound of " + resolved + ": " + what).c_str(), qel::ProgressKind::kError);
  }

  // Reads source frames into `input` in the output's channel layout.
  void Pull() {
    input.clear();
    inputAt = inputFrames = 0;
    if (sourceEnded) return;
    // A framesLeft of 0 makes want 0, which ends the source exactly like its real end.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kPullFrames, framesLeft));
    std::vector<float> raw(want * in.channels);
    const size_t got = want ? source->Read(raw.data(), want) : 0;
    // Zero frames means the end; the source's error string tells a failure from a normal end.
    if (got == 0) {
      sourceEnded = true;
      if (!source->error().empty()) Fail(source->error());
      return;
    }
    framesLeft -= got;
    input.resize(got * out.channels);
    // Stereo to mono averages the two channels, e.g. 0.5 and -0.1 give 0.2; mono to stereo copies
    // the sample to both.
    for (size_t i = 0; i < got; ++i) {
      if (in.channels == out.channels) {
        for (uint32_t c = 0; c < out.channels; ++c) input[i * out.channels + c] = raw[i * in.channels + c];
      } else if (out.channels == 1) {
        input[i] = (raw[2 * i] + raw[2 * i + 1]) * 0.5f;
      } else {
        input[2 * i] = input[2 * i + 1] = raw[i];
      }
    }
    inputFrames = got;
  }

  // Fills `staged` with the next output frames; false at the end.
  bool Stage() {
    staged.clear();
    stagedAt = stagedFrames = 0;
    // Loops because the resampler may take input yet produce no frames while its filter fills.
    while (stagedFrames == 0) {
      if (inputAt == inputFrames) Pull();
      if (failed) return false;
      // Without rate conversion the pulled frames are handed over by a swap, so the samples pass
      // through as read.
      if (!resampler) {
        if (inputFrames == 0) return false;
        staged.swap(input);
        stagedFrames = inputFrames;
        inputAt = inputFrames = 0;
        input.clear();
        return true;
      }
      if (resamplerDone) return false;
      // Room for twice a pull plus a margin: at ratio 2 (22050 to 44100 Hz) 4096 input frames give
      // about 8192 output frames; at higher ratios libsamplerate takes fewer input frames and the
      // rest stays in `input` for the next call.
      const size_t capacity = kPullFrames * 2 + 64;
      staged.resize(capacity * out.channels);
      SRC_DATA data{};
      data.data_in = input.data() + inputAt * out.channels;
      data.input_frames = static_cast<long>(inputFrames - inputAt);
      data.data_out = staged.data();
      data.output_frames = static_cast<long>(capacity);
      data.src_ratio = static_cast<double>(out.rate) / in.rate;
      // Only after the source has ended may the resampler flush the samples its filter still
      // holds.
      data.end_of_input = sourceEnded ? 1 : 0;
      const int status = src_process(resampler, &data);
      if (status != 0) {
        Fail(src_strerror(status));
        return false;
      }
      inputAt += static_cast<size_t>(data.input_frames_used);
      stagedFrames = static_cast<size_t>(data.output_frames_gen);
      // Done when the flushing resampler yields nothing more; without this test the loop would
      // call it forever.
      if (sourceEnded && inputAt == inputFrames && stagedFrames == 0) resamplerDone = true;
    }
    return true;
  }

  void Convert(const float* from, size_t values, uint8_t* to) {
    if (out.bits == 16) {
      for (size_t i = 0; i < values; ++i) {
        // Scales by 32768, rounds and clamps: 1.0 gives 32768, clamped to 32767; -0.5 gives
        // -16384, written low byte first as 0x00 0xC0.
        const long s = std::clamp(std::lrint(static_cast<double>(from[i]) * 32768.0), -32768L, 32767L);
        to[2 * i] = static_cast<uint8_t>(s & 0xFF);
        to[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
      }
      return;
    }
    for (size_t i = 0; i < values; ++i) {
      const double d = dither ? static_cast<double>(NextUniform()) - static_cast<double>(NextUniform()) : 0.0;
      // Scales by 128, adds the dither, clamps to a signed byte and offsets to unsigned: 0.0
      // without dither gives 128 (0x80), -1.0 gives 0.
      const long s = std::clamp(std::lrint(static_cast<double>(from[i]) * 128.0 + d), -128L, 127L);
      to[i] = static_cast<uint8_t>(s + 128);
    }
  }
};

void SFileCommandLine(std::string& line, SoundSettings* s) {
  struct Field {
    char letter;
    uint32_t* value;
  };
  const Field fields[] = {{'R', &s->rate},    {'B', &s->bits},       {'C', &s->channels},
                          {'T', &s->track},   {'S', &s->startMs},    {'E', &s->endMs},
                          {'Y', &s->forcedType}, {'D', &s->forcedRate}, {'K', &s->skipBytes}};
  for (const Field& f : fields) {
    // A negative value becomes one SFileOpen refuses or ignores.
    *f.value = static_cast<uint32_t>(qel::GetSwitchNum(line, f.letter, static_cast<int32_t>(*f.value)));
  }
}

SFile* SFileOpen(const std::string& name, const SoundSettings& s, SoundProgress progress) {
  auto report = [&](const std::string& text) {
    if (progress) progress(text.c_str(), qel::ProgressKind::kError);
    return nullptr;
  };
  // Bits 0, 8 or 16, channels 0 to 2 and a rate up to 0xFFFFFF pass; 0 keeps the source's value.
  if ((s.bits != 0 && s.bits != 8 && s.bits != 16) || s.channels > 2 || s.rate > 0xFFFFFF) {
    return report("The sound can be forced to 8 or 16 bits (/B), 1 or 2 channels (/C) and rates up to 16777215 (/R).");
  }
  auto file = std::make_unique<SFile>();
  file->progress = progress;
  SourceResult opened = OpenSource(platform::MapPath(name), s, 0, &file->resolved);
  if (!opened) return report("Error opening the sound file " + name + ": " + opened.status().message());
  file->source = opened.take();

  file->in = file->source->format();
  file->out = file->in;
  if (s.rate) file->out.rate = s.rate;
  if (s.bits) file->out.bits = s.bits;
  if (s.channels) file->out.channels = s.channels;
  const bool resample = file->out.rate != file->in.rate;
  // Dither only where 8-bit output gets values between its steps: a finer source, rate conversion,
  // or stereo averaged to mono.
  file->dither = file->out.bits == 8 && (file->in.bits > 8 || resample || file->out.channels < file->in.channels);
  if (resample) {
    int status = 0;
    // The resampler gets the output's channel count because Pull remixes before it.
    file->resampler = src_new(SRC_SINC_BEST_QUALITY, static_cast<int>(file->out.channels), &status);
    if (!file->resampler) return report(std::string("The sound's rate cannot be converted: ") + src_strerror(status));
  }

  // The cut counts source frames at the source's rate: /S 1500 and /E 2000 at 44100 Hz give start
  // 66150, end 88200 and 22050 frames to take; an end at or before the start leaves nothing.
  const uint64_t startFrame = uint64_t{s.startMs} * file->in.rate / 1000;
  if (s.endMs != 0) {
    const uint64_t endFrame = uint64_t{s.endMs} * file->in.rate / 1000;
    file->framesLeft = endFrame > startFrame ? endFrame - startFrame : 0;
  }
  if (startFrame) file->source->Skip(startFrame);
  // Skip may stop early at the end of the source; only a reported error refuses the open.
  if (!file->source->error().empty()) return report("Error reading the sound file " + name + ": " + file->source->error());
  return file.release();
}

size_t SFileGet(SFile* f, uint8_t* buffer, size_t bytes) {
  const size_t align = f->out.blockAlign();
  // Requests round down to whole frames: 10 bytes of 16-bit stereo (4 per frame) take 2 frames and
  // return 8.
  const size_t frames = bytes / align;
  size_t done = 0;
  while (done < frames && !f->ended) {
    // A false Stage (end, resampler done or failure) ends the sound for every later call.
    if (f->stagedAt == f->stagedFrames && !f->Stage()) {
      f->ended = true;
      break;
    }
    const size_t take = std::min(frames - done, f->stagedFrames - f->stagedAt);
    f->Convert(f->staged.data() + f->stagedAt * f->out.channels, take * f->out.channels, buffer + done * align);
    f->stagedAt += take;
    done += take;
  }
  return done * align;
}

bool SFileEnded(const SFile* f) { return f->ended; }
bool SFileFailed(const SFile* f) { return f->failed; }
SoundFormat SFileGetFormat(const SFile* f) { return f->out; }
const std::string& SFileResolvedName(const SFile* f) { return f->resolved; }
const std::string& SFileKindName(const SFile* f) { return f->source->kindName(); }
void SFileClose(SFile* f) { delete f; }

}  // namespace qel::sound
