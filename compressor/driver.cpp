// The run of ZanthC: open the input, set up the output, the two passes, the
// summary and the clean-up.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "compressor/rate_control.h"
#include "compressor/run_state.h"
#include "compressor/scene_palettes.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_info.h"
#include "qelutil/console.h"
#include "qelutil/graphics/gfile_ptr.h"
#include "qelutil/graphics/ogfile_ptr.h"
#include "qelutil/input/input_sequence.h"
#include "qelutil/output_files.h"
#include "qelutil/progress.h"
#include "qelutil/sound/csfile_ptr.h"
#include "qelutil/sound/sfile_ptr.h"
#include "qelutil/status.h"
#include "qelutil/switches.h"
#include "qelutil/text_format.h"

namespace zanthc {

namespace {

// The least cut of the sound's end that is worth a warning: a twentieth of a second.
constexpr uint64_t kAudibleCutMs = 50;

// The sound is optional: a sound that cannot be opened is reported and the
// file is made without it, so this routine shows errors without stopping.
int SoundOpenProgress(const char* text, qel::ProgressKind kind) {
  if (kind == qel::ProgressKind::kError) {
    qel::StatusMessage(text ? text : "", qel::MessageKind::kError);
    return qel::StopRequested();
  }
  return qel::StandardProgressRoutine(text, kind);
}

constexpr uint32_t kListKind = 11;  // GFile kind of a list file

uint64_t FileSizeOf(const std::string& path) {
  const std::optional<platform::FileStatus> st = platform::StatusOf(path);
  return st ? st->size : 0;
}

// How much of the sound input lies past the part the film took (its frames'
// time from where the film starts), in milliseconds: the sound writer stops
// there without a word. Only the part past the film is read.
uint64_t SoundPastTheFilm(const std::string& soundName, const qel::sound::CSFileOptions& taken) {
  if (taken.endMs == 0) return 0;
  qel::sound::SoundSettings settings;
  settings.track = taken.track;
  settings.startMs = taken.ringFrame ? taken.startMs + taken.lengthMs : taken.endMs;
  qel::sound::SFilePtr rest(qel::sound::SFileOpen(soundName, settings, nullptr));
  if (!rest) return 0;
  const uint32_t bytesPerSecond = qel::sound::SFileGetFormat(rest.get()).bytesPerSecond();
  if (bytesPerSecond == 0) return 0;
  std::vector<uint8_t> buffer(65536);
  uint64_t bytes = 0;
  while (!qel::sound::SFileEnded(rest.get()) && !qel::sound::SFileFailed(rest.get()) && !qel::StopRequested())
    bytes += qel::sound::SFileGet(rest.get(), buffer.data(), buffer.size());
  if (qel::sound::SFileFailed(rest.get())) return 0;
  return bytes * 1000 / bytesPerSecond;
}

bool SizePercent(int32_t rate) { return (rate >= -200 && rate <= -1) || (rate >= -600 && rate <= -401); }

// -1 to -200 (percent of the original size) become bytes per second.
int32_t ConvertRate(int32_t rate, const RunState& run) {
  if (rate > -1 || rate < -200) return rate;
  const int32_t perSecond = SizePercentToRate(rate, run.originalSize, static_cast<uint32_t>(run.reader->frameCount),
                                              run.duration10us);
  // A result below 1000 would read as another kind of setting.
  return perSecond < 1000 ? 1000 : perSecond;
}

// --rdo: a whole first pass with the untrained bit model teaches it what the
// choices code to; the real first pass then decides with those costs (the
// trees change with the decisions, so once is enough to follow them). The
// rehearsal leaves the key frames and the frame source as it found them.
bool RehearseRateDistortion(RunState& run, std::unique_ptr<BitModel>& model) {
  model = std::make_unique<BitModel>();
  run.bitModel = model.get();
  const FrameHints hints = run.hints;
  const int32_t lastKeyFrame = run.lastKeyFrame;
  run.rehearsal = true;
  const bool ok = FirstPass(run);
  run.rehearsal = false;
  run.hints = hints;
  run.lastKeyFrame = lastKeyFrame;
  if (!ok) return false;
  model->Train();
  run.source->Rewind();
  return true;
}

// The figures of the run that follow from the input and the settings: the
// coded layout, the frame timing, the rates. False (reported) when the input
// cannot be compressed with these settings.
bool SetUpRun(RunState& run, const Settings& s, const Hooks& hooks, qel::graphics::GFile* g, bool scenes) {
  if (g->frameCount <= 0 || !g->pixels) {
    qel::StatusMessage("Error: " + s.input + " holds no pictures to compress.", qel::MessageKind::kError);
    return false;
  }
  run.settings = &s;
  run.hooks = &hooks;
  run.reader = g;
  const int32_t alignedHeight = (g->height + 3) & ~3;
  const int32_t rowWidth = scenes ? (g->width + 3) & ~3 : g->rowWidth;
  run.layout.codedWidth = rowWidth;
  run.layout.codedHeight = s.heightMode ? (alignedHeight / 2) & ~3 : alignedHeight;
  run.layout.rowStep = s.heightMode ? 2 * rowWidth : rowWidth;
  if (run.layout.blockCount() == 0) {
    qel::StatusMessage("Error: the frames are too small to compress (fewer than 4 coded lines).", qel::MessageKind::kError);
    return false;
  }
  run.duration10us = g->frameRate < 0 ? static_cast<uint32_t>(-int64_t{g->frameRate})
                                      : static_cast<uint32_t>(g->frameRate) * 100u;
  run.frameCount = g->frameCount + (s.ringFrame ? 1 : 0);
  run.firstFrameNumber = g->firstFrame + 1;
  run.originalSize = g->fileSize;
  run.autoKeyBlocks = static_cast<uint32_t>(uint64_t(s.autoKeyPercent) * uint64_t(run.layout.codedWidth) *
                                            uint64_t(run.layout.codedHeight) / 1600);
  if (run.duration10us == 0 && (SizePercent(s.regularRate) || SizePercent(s.keyRate))) {
    qel::StatusMessage("Error: " + s.input +
                           " has no frame timing, so /N and /K cannot be percentages of its size."
                           " Give a frame rate with /F, or a data rate or error percentage.", qel::MessageKind::kError);
    return false;
  }
  if (run.duration10us == 0 && (s.regularRate >= 1000 || s.keyRate >= 1000))
    qel::StatusMessage("Warning: " + s.input +
                           " has no frame timing, so a data rate leaves every frame the smallest size."
                           " Give a frame rate with /F, or an error percentage.", qel::MessageKind::kError);
  run.keyEvery = s.seekable && s.keyEvery == kNoForcedKeyFrames ? SeekableKeySpacing(run.duration10us) : s.keyEvery;
  if (s.seekable) run.codedKey.assign(static_cast<size_t>(run.frameCount), 0);
  run.regularRate = ConvertRate(s.regularRate, run);
  run.keyRate = ConvertRate(s.keyRate, run);
  return true;
}

// An output in another graphics format: its writer (none when the output is
// a Zanther file) and, for a film, the input's sound. False when stopped.
bool CreateOtherFormatOutput(RunState& run, const std::string& output, qel::graphics::OGFilePtr& writer,
                             qel::sound::SFilePtr& filmSound) {
  const Settings& s = *run.settings;
  const qel::graphics::GFile* g = run.reader;
  // /M writes the original before each compressed frame: the writer is told
  // every frame it will receive (a picture series checks and numbers its
  // names by that count).
  const int32_t framesWritten = run.frameCount * (s.mixOriginals ? 2 : 1);
  writer.reset(qel::graphics::OGFileCreate(nullptr, output.c_str(), framesWritten, g->rateNumerator, g->rateDenominator,
                            run.layout.codedWidth, run.layout.codedHeight, run.layout.codedWidth, qel::StandardProgress,
                            qel::graphics::kOGFileLeaveZanther | (s.overwrite ? qel::graphics::kOGFileOverwrite : 0),
                            static_cast<uint32_t>(s.paletteControl + 1)));
  if (qel::StopRequested()) return false;
  run.writer = writer.get();
  // A film output carries the input's sound unless /L-1 or --no-sound says
  // none; as for a Zanther file, a sound that cannot be read is reported and
  // the film is made without it.
  qel::films::FilmOptions film = s.film;
  film.noSound = film.noSound || s.sound.lossyLevel < 0;
  if (run.writer) (void)qel::films::AttachFilmSound(run.writer, *g, s.graphics, film, SoundOpenProgress, filmSound);
  return true;
}

// The files a Zanther output is written through: the output's temporary,
// renamed over the output once the file is complete, and the run stream that
// carries the first pass's decisions to the second. Released last to first:
// each file is closed before its guard removes it.
struct ZantherFiles {
  std::unique_ptr<qel::OutputGuard> outputGuard;
  qel::QelFilePtr out;
  qel::TempFileGuard runStreamGuard;
  qel::QelFilePtr runStream;
};

// Creates the Zanther output's files. False (reported) when the output may
// not be overwritten or a file cannot be created.
bool CreateZantherFiles(RunState& run, const std::string& output, const std::string& folder, ZantherFiles& files) {
  if (!run.settings->overwrite && !qel::overwrite(output, 0)) return false;
  // The output's temporary comes first: a folder that is missing or cannot
  // be written is reported as the output's, with the system's reason.
  files.outputGuard = std::make_unique<qel::OutputGuard>(output);
  int reason = files.outputGuard->error();
  if (files.outputGuard->ok()) {
    files.out.reset(qel::QelFileCreate(128000, files.outputGuard->tempPath()));
    if (!files.out) reason = errno;
  }
  if (!files.out) {
    qel::StatusMessage(qel::FileErrorText("Error creating Zanther file.", output, reason), qel::MessageKind::kError);
    return false;
  }
  run.outputName = output;
  files.runStreamGuard = qel::TempFileGuard(qel::GetTempName(folder, "zth", qel::QelTimerRead()));
  reason = errno;
  if (!files.runStreamGuard.path().empty()) {
    files.runStream.reset(qel::QelFileCreate(128000, files.runStreamGuard.path()));
    reason = errno;
  }
  if (!files.runStream) {
    const std::string& temp = files.runStreamGuard.path();
    const std::string name = temp.empty() ? (folder.empty() ? "." : folder) : temp;
    qel::StatusMessage(qel::FileErrorText("Error creating temporary file.", name, reason), qel::MessageKind::kError);
    return false;
  }
  run.runStream = files.runStream.get();
  run.runStreamName = files.runStreamGuard.path();
  return true;
}

// The output: another graphics format's writer, or the files of a Zanther
// file. Members are released last to first.
struct Output {
  std::string name;
  std::string folder;
  qel::graphics::OGFilePtr writer;  // a writer the run does not finish is closed without its output
  qel::sound::SFilePtr filmSound;
  ZantherFiles files;
};

// Creates the output the settings name (".zth" when the name has no
// extension). False (reported) when it cannot be made or the run was stopped.
bool CreateOutput(RunState& run, Output& output) {
  const Settings& s = *run.settings;
  // Names may be written the Windows way (backslashes, drive letters, any case).
  output.name = platform::MapPath(s.output);
  if (!qel::HasExtension(output.name)) output.name += ".zth";
  if (!qel::CheckForDup(platform::MapPath(s.input), output.name)) return false;
  qel::StatusSet("Creating output file...");
  if (!CreateOtherFormatOutput(run, output.name, output.writer, output.filmSound)) return false;
  output.folder = qel::FolderOf(output.name);
  return run.writer || CreateZantherFiles(run, output.name, output.folder, output.files);
}

// The hint file's key frames and rates, over the defaults.
void ReadHints(RunState& run, const std::string& hintFile) {
  InitHints(run.hints, run.frameCount);
  if (hintFile.empty()) return;
  const HintContext context{run.firstFrameNumber, run.frameCount, run.originalSize,
                            static_cast<uint32_t>(run.reader->frameCount), run.duration10us};
  std::vector<std::string> warnings;
  if (!ReadHintFile(hintFile, context, run.hints, &warnings))
    qel::StatusMessage(qel::FileErrorText("Error opening the hint file.", run.settings->hintFile, errno), qel::MessageKind::kError);
  for (const auto& w : warnings) qel::StatusMessage(w, qel::MessageKind::kError);
}

// --scene-palettes: the palettes of the input's scenes, which the frame
// source maps the frames to. False (reported) when none could be made.
bool MakeScenePalettes(RunState& run, ScenePalettes& scenePalettes) {
  qel::StatusSet("Finding scenes...");
  if (!scenePalettes.Analyse(run.reader, run.settings->graphics)) {
    if (!qel::StopRequested())
      qel::StatusMessage("Error: no palettes could be made for " + run.settings->input + ".", qel::MessageKind::kError);
    return false;
  }
  run.source->UseScenePalettes(&scenePalettes, run.layout.codedWidth);
  return true;
}

// The symbol counters and code trees of a Zanther file. False (reported)
// when out of memory.
bool OpenEncoders(RunState& run) {
  if (run.encoders.Open()) return true;
  qel::StatusMessage("Error: out of memory.", qel::MessageKind::kError);
  return false;
}

// Where the film's sound comes from, and the part of it the film takes.
struct SoundInput {
  std::string name;
  qel::sound::CSFileOptions options;
};

// Opens the sound writer for the frames the film takes and points it at the
// output; null when there is no sound or it cannot be read (reported, the film
// is made without it). `input` receives where the sound was taken from.
qel::sound::CSFile* OpenSound(RunState& run, qel::QelFile* out, SoundInput& input) {
  const Settings& s = *run.settings;
  const qel::graphics::GFile* g = run.reader;
  if (static_cast<uint32_t>(s.sound.lossyLevel) > 200 || !g->hasSound) return nullptr;
  qel::sound::CSFileOptions options;
  options.settings = s.sound;
  options.ringFrame = s.ringFrame;
  const uint64_t d = run.duration10us;
  options.lengthMs = static_cast<uint32_t>(uint64_t(g->frameCount) * d / 100);
  options.startMs = static_cast<uint32_t>(uint64_t(g->firstFrame) * d / 100);
  options.endMs = static_cast<uint32_t>((uint64_t(g->firstFrame) + g->frameCount) * d / 100);
  input.name = g->soundFile.empty() ? g->name : g->soundFile;
  qel::sound::CSFile* sound = qel::sound::CSFileOpen(input.name, options, SoundOpenProgress);
  if (!sound) return nullptr;
  input.options = options;
  run.soundEstimate = static_cast<uint32_t>(d * qel::sound::CSFileGetFormat(sound).bytesPerSecond() / 133333);
  qel::sound::CSFileSetOutput(sound, out);
  return sound;
}

// Closes an other-format output once the first pass has written it. The exit code.
int FinishOtherFormat(qel::graphics::OGFilePtr& writer, uint64_t startMs) {
  const std::string name = qel::graphics::OGFileWrittenNames(writer.get());
  if (!qel::graphics::OGFileFinish(writer, !qel::StopRequested())) {
    if (!qel::StopRequested()) qel::StatusMessage(DiskFullText(name, 0), qel::MessageKind::kError);
    return 1;
  }
  qel::StatusMessage("Created " + name + " in " + qel::GetElapsedTime(qel::QelTimerRead() - startMs) + ".", qel::MessageKind::kInfo);
  return 0;
}

// Closes the written Zanther file and renames it over the output. False
// (reported) when the close or the rename fails; `size` receives its size.
bool CommitZantherFile(ZantherFiles& files, const std::string& output, uint64_t* size) {
  *size = qel::QelFileSize(files.out.get());
  if (!qel::QelFileClose(files.out.release())) {
    qel::StatusMessage(DiskFullText(output, errno), qel::MessageKind::kError);
    return false;
  }
  if (!files.outputGuard->Commit()) {
    if (!qel::StopRequested())
      qel::StatusMessage(qel::FileErrorText("Error creating Zanther file.", output, files.outputGuard->error()), qel::MessageKind::kError);
    return false;
  }
  return true;
}

// The closing summary: the time taken, the sizes and the ratio, and a warning
// when the sound was cut at the film's end. `sound` is null for a film without.
void ReportSummary(const RunState& run, uint64_t outputSize, uint64_t startMs, const SoundInput* sound) {
  // The printed figure counts every input the file was made from: a sound
  // file a list named is not among the picture files (the rates given as a
  // percentage of the size keep using the pictures' size).
  uint64_t from = run.originalSize;
  if (sound && run.reader->kind == kListKind && qel::input::IsSoundFileName(sound->name)) from += FileSizeOf(sound->name);
  const uint64_t ratio10 = outputSize ? from * 10 / outputSize : 0;
  char text[256];
  std::snprintf(text, sizeof text, "Zanthed in %s.  From %llu To: %llu (%llu.%llu:1).",
                qel::GetElapsedTime(qel::QelTimerRead() - startMs).c_str(), static_cast<unsigned long long>(from),
                static_cast<unsigned long long>(outputSize), static_cast<unsigned long long>(ratio10 / 10),
                static_cast<unsigned long long>(ratio10 % 10));
  qel::StatusRetire();
  qel::StatusMessage(text, qel::MessageKind::kInfo);
  if (sound) {
    // Less than a twentieth of a second is the rounding of frame and sample
    // times, not sound that was lost.
    const uint64_t cutMs = SoundPastTheFilm(sound->name, sound->options);
    if (cutMs >= kAudibleCutMs)
      qel::StatusMessage("Warning: the sound is " + qel::GetElapsedTime((cutMs + 50) / 100 * 100) +
                             " longer than the film; that much of its end was cut.", qel::MessageKind::kError);
  }
}

}  // namespace

int RunZanthC(const Settings& s, const Hooks& hooks) {
  // Names may be written the Windows way (backslashes, drive letters, any case).
  const std::string hintFile = s.hintFile.empty() ? std::string() : platform::MapPath(s.hintFile);
  qel::TempFileGuard hintGuard;
  if (s.deleteHintFile) hintGuard = qel::TempFileGuard(hintFile);

  // --scene-palettes: true-colour frames are read as such and mapped here
  // (8-bit input keeps its palettes; a palette file (/&) holds for every frame).
  bool scenes = s.scenePalettes && s.graphics.paletteFile.empty();
  qel::graphics::GFilePtr reader(qel::graphics::GFileOpen(s.input.c_str(), scenes ? qel::graphics::kGFileTrueColour : static_cast<uint32_t>(s.paletteControl + 1),
                            &s.graphics, "Analyzing", qel::StandardProgress));
  if (scenes && reader && reader->depth <= 8) {
    scenes = false;
    reader.reset(qel::graphics::GFileOpen(s.input.c_str(), static_cast<uint32_t>(s.paletteControl + 1), &s.graphics, "Analyzing",
                           qel::StandardProgress));
  }
  if (!reader || qel::StopRequested()) return 1;
  qel::graphics::GFile* g = reader.get();
  // What was saved of a damaged Zanther file is compressed.
  for (const std::string& damage : g->damage) qel::StatusMessage("Warning: " + damage, qel::MessageKind::kError);

  RunState run;
  if (!SetUpRun(run, s, hooks, g, scenes)) return 1;

  Output output;
  if (!CreateOutput(run, output)) return 1;
  ReadHints(run, hintFile);

  FrameSource source(g, output.folder, run.frameCount);
  run.source = &source;
  ScenePalettes scenePalettes;
  if (scenes && !MakeScenePalettes(run, scenePalettes)) return 1;

  qel::sound::CSFilePtr sound;
  SoundInput soundInput;
  if (!run.writer && !OpenEncoders(run)) return 1;
  if (!run.writer) sound.reset(OpenSound(run, output.files.out.get(), soundInput));
  if (qel::StopRequested()) return 1;

  const uint64_t startMs = qel::QelTimerRead();
  std::unique_ptr<BitModel> bitModel;
  if (s.rateDistortion && !RehearseRateDistortion(run, bitModel)) return 1;
  if (!FirstPass(run)) return 1;
  if (run.writer) return FinishOtherFormat(output.writer, startMs);

  if (!SecondPass(run, output.files.out.get(), sound.get())) return 1;
  const bool withSound = sound != nullptr;
  sound.reset();
  uint64_t outputSize = 0;
  if (!CommitZantherFile(output.files, output.name, &outputSize)) return 1;
  ReportSummary(run, outputSize, startMs, withSound ? &soundInput : nullptr);
  return 0;
}

int ZanthCMain(std::string line, const Hooks& hooks) {
  qel::StatusOpen("Zanth", std::string("Zanther compressor. V ") + platform::ToolSetVersion(), [] { qel::RequestStop(); });
  Settings settings;
  if (ParseCommandLine(std::move(line), settings) != ParseResult::kOk) {
    ShowUsage(true);
    qel::StatusClose(false);
    return 1;
  }
  int code = 1;
  // The guards of the run have removed what it began by the time an
  // exception arrives here; what is left is to say why it ended.
  try {
    code = RunZanthC(settings, hooks);
  } catch (const std::bad_alloc&) {
    qel::StatusMessage("Error: out of memory.", qel::MessageKind::kError);
  } catch (const std::exception& e) {
    qel::StatusMessage(std::string("Error: ") + e.what() + ".", qel::MessageKind::kError);
  }
  // A cancel (Ctrl+C, the stop request of a reader or writer) has no message
  // of its own; say what became of the output.
  if (code != 0 && qel::StopRequested()) qel::StatusMessage("Stopped - no output was written.", qel::MessageKind::kError);
  qel::StatusClose(code == 0);
  return code;
}

}  // namespace zanthc
