// The run of ZanthC: open the input, set up the output, the two passes, the
// summary and the clean-up.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "compressor/rate_control.h"
#include "compressor/run_state.h"
#include "compressor/scene_palettes.h"
#include "platform/paths.h"
#include "platform/program_info.h"
#include "qelutil/console.h"
#include "qelutil/graphics/gfile_ptr.h"
#include "qelutil/graphics/ogfile_ptr.h"
#include "qelutil/graphics/readers/input_sequence.h"
#include "qelutil/output_files.h"
#include "qelutil/progress.h"
#include "qelutil/sound/csfile_ptr.h"
#include "qelutil/sound/sfile_ptr.h"
#include "qelutil/status.h"
#include "qelutil/switches.h"
#include "qelutil/text_format.h"

namespace zanthc {

namespace {

// The sound is optional: a sound that cannot be opened is reported and the
// file is made without it, so this routine shows errors without stopping.
int SoundOpenProgress(const char* text, int kind) {
  if (kind == qel::kProgressError) {
    qel::StatusMessage(text ? text : "", 1);
    return qel::StopRequested();
  }
  return qel::StandardProgressRoutine(text, kind);
}

constexpr uint32_t kListKind = 11;  // GFile kind of a list file

uint64_t FileSizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// How much of the sound input lies past the part the film took (its frames'
// time from where the film starts), in milliseconds: the sound writer stops
// there without a word. Only the part past the film is read.
uint64_t SoundPastTheFilm(const std::string& soundName, const zanth::CSFileOptions& taken) {
  if (taken.endMs == 0) return 0;
  zanth::SoundSettings settings;
  settings.track = taken.track;
  settings.startMs = taken.ringFrame ? taken.startMs + taken.lengthMs : taken.endMs;
  zanth::SFilePtr rest(zanth::SFileOpen(soundName, settings, nullptr));
  if (!rest) return 0;
  const uint32_t bytesPerSecond = zanth::SFileGetFormat(rest.get()).bytesPerSecond();
  if (bytesPerSecond == 0) return 0;
  std::vector<uint8_t> buffer(65536);
  uint64_t bytes = 0;
  while (!zanth::SFileEnded(rest.get()) && !zanth::SFileFailed(rest.get()) && !qel::StopRequested())
    bytes += zanth::SFileGet(rest.get(), buffer.data(), buffer.size());
  if (zanth::SFileFailed(rest.get())) return 0;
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

}  // namespace

int RunZanthC(const Settings& s, const Hooks& hooks) {
  // Names may be written the Windows way (backslashes, drive letters, any case).
  const std::string hintFile = s.hintFile.empty() ? std::string() : platform::MapPath(s.hintFile);
  qel::TempFileGuard hintGuard;
  if (s.deleteHintFile) hintGuard = qel::TempFileGuard(hintFile);

  // --scene-palettes: true-colour frames are read as such and mapped here
  // (8-bit input keeps its palettes; a palette file (/&) holds for every frame).
  bool scenes = s.scenePalettes && s.graphics.paletteFile.empty();
  GFilePtr reader(GFileOpen(s.input.c_str(), scenes ? kGFileTrueColour : static_cast<uint32_t>(s.paletteControl + 1),
                            &s.graphics, "Analyzing", qel::StandardProgress));
  if (scenes && reader && reader->depth <= 8) {
    scenes = false;
    reader.reset(GFileOpen(s.input.c_str(), static_cast<uint32_t>(s.paletteControl + 1), &s.graphics, "Analyzing",
                           qel::StandardProgress));
  }
  if (!reader || qel::StopRequested()) return 1;
  GFile* g = reader.get();
  if (g->frameCount <= 0 || !g->pixels) {
    qel::StatusMessage("Error: " + s.input + " holds no pictures to compress.", 1);
    return 1;
  }

  RunState run;
  run.settings = &s;
  run.hooks = &hooks;
  run.reader = g;
  const int32_t alignedHeight = (g->height + 3) & ~3;
  const int32_t rowWidth = scenes ? (g->width + 3) & ~3 : g->rowWidth;
  run.layout.codedWidth = rowWidth;
  run.layout.codedHeight = s.heightMode ? (alignedHeight / 2) & ~3 : alignedHeight;
  run.layout.rowStep = s.heightMode ? 2 * rowWidth : rowWidth;
  if (run.layout.blockCount() == 0) {
    qel::StatusMessage("Error: the frames are too small to compress (fewer than 4 coded lines).", 1);
    return 1;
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
                           " Give a frame rate with /F, or a data rate or error percentage.",
                       1);
    return 1;
  }
  if (run.duration10us == 0 && (s.regularRate >= 1000 || s.keyRate >= 1000))
    qel::StatusMessage("Warning: " + s.input +
                           " has no frame timing, so a data rate leaves every frame the smallest size."
                           " Give a frame rate with /F, or an error percentage.",
                       1);
  run.regularRate = ConvertRate(s.regularRate, run);
  run.keyRate = ConvertRate(s.keyRate, run);

  std::string output = platform::MapPath(s.output);
  if (!qel::HasExtension(output)) output += ".zth";
  if (!qel::CheckForDup(platform::MapPath(s.input), output)) return 1;

  qel::StatusSet("Creating output file...");
  // A writer the run does not finish is closed without its output.
  OGFilePtr writer;
  // /M writes the original before each compressed frame: the writer is told
  // every frame it will receive (a picture series checks and numbers its
  // names by that count).
  const int32_t framesWritten = run.frameCount * (s.mixOriginals ? 2 : 1);
  writer.reset(OGFileCreate(nullptr, output.c_str(), framesWritten, g->rateNumerator, g->rateDenominator,
                            run.layout.codedWidth, run.layout.codedHeight, run.layout.codedWidth, qel::StandardProgress,
                            kOGFileLeaveZanther | (s.overwrite ? kOGFileOverwrite : 0),
                            static_cast<uint32_t>(s.paletteControl + 1)));
  if (qel::StopRequested()) return 1;
  run.writer = writer.get();
  // A film output carries the input's sound unless /L-1 or --no-sound says
  // none; as for a Zanther file, a sound that cannot be read is reported and
  // the film is made without it.
  zanth::SFilePtr filmSound;
  qelgfx::FilmOptions film = s.film;
  film.noSound = film.noSound || s.sound.lossyLevel < 0;
  if (run.writer) (void)qelgfx::AttachFilmSound(run.writer, *g, s.graphics, film, SoundOpenProgress, filmSound);
  const std::string folder = qel::FolderOf(output);

  std::unique_ptr<qel::OutputGuard> outputGuard;
  qel::QelFilePtr out;
  qel::TempFileGuard runStreamGuard;
  qel::QelFilePtr runStream;
  if (!run.writer) {
    if (!s.overwrite && !qel::overwrite(output, 0)) return 1;
    // The output's temporary comes first: a folder that is missing or cannot
    // be written is reported as the output's, with the system's reason.
    outputGuard = std::make_unique<qel::OutputGuard>(output);
    int reason = outputGuard->error();
    if (outputGuard->ok()) {
      out.reset(qel::QelFileCreate(128000, outputGuard->tempPath()));
      if (!out) reason = errno;
    }
    if (!out) {
      qel::StatusMessage(qel::FileErrorText("Error creating Zanther file.", output, reason), 1);
      return 1;
    }
    run.outputName = output;
    runStreamGuard = qel::TempFileGuard(qel::GetTempName(folder, "zth", qel::QelTimerRead()));
    reason = errno;
    if (!runStreamGuard.path().empty()) {
      runStream.reset(qel::QelFileCreate(128000, runStreamGuard.path()));
      reason = errno;
    }
    if (!runStream) {
      const std::string name = runStreamGuard.path().empty() ? (folder.empty() ? "." : folder) : runStreamGuard.path();
      qel::StatusMessage(qel::FileErrorText("Error creating temporary file.", name, reason), 1);
      return 1;
    }
    run.runStream = runStream.get();
    run.runStreamName = runStreamGuard.path();
  }

  InitHints(run.hints, run.frameCount);
  if (!hintFile.empty()) {
    const HintContext context{run.firstFrameNumber, run.frameCount, run.originalSize,
                              static_cast<uint32_t>(g->frameCount), run.duration10us};
    std::vector<std::string> warnings;
    if (!ReadHintFile(hintFile, context, run.hints, &warnings))
      qel::StatusMessage(qel::FileErrorText("Error opening the hint file.", s.hintFile, errno), 1);
    for (const auto& w : warnings) qel::StatusMessage(w, 1);
  }

  FrameSource source(g, folder, run.frameCount);
  run.source = &source;
  ScenePalettes scenePalettes;
  if (scenes) {
    qel::StatusSet("Finding scenes...");
    if (!scenePalettes.Analyse(g, s.graphics)) {
      if (!qel::StopRequested()) qel::StatusMessage("Error: no palettes could be made for " + s.input + ".", 1);
      return 1;
    }
    source.UseScenePalettes(&scenePalettes, rowWidth);
  }

  zanth::CSFilePtr sound;
  std::string soundName;
  zanth::CSFileOptions soundOptions;
  if (!run.writer) {
    if (!run.encoders.Open()) {
      qel::StatusMessage("Error: out of memory.", 1);
      return 1;
    }
    if (static_cast<uint32_t>(s.sound.lossyLevel) <= 200 && g->hasSound) {
      zanth::CSFileOptions options;
      options.settings = s.sound;
      options.ringFrame = s.ringFrame;
      const uint64_t d = run.duration10us;
      options.lengthMs = static_cast<uint32_t>(uint64_t(g->frameCount) * d / 100);
      options.startMs = static_cast<uint32_t>(uint64_t(g->firstFrame) * d / 100);
      options.endMs = static_cast<uint32_t>((uint64_t(g->firstFrame) + g->frameCount) * d / 100);
      soundName = g->soundFile.empty() ? g->name : g->soundFile;
      sound.reset(zanth::CSFileOpen(soundName, options, SoundOpenProgress));
      if (sound) soundOptions = options;
      if (sound) {
        run.soundEstimate = static_cast<uint32_t>(d * zanth::CSFileGetFormat(sound.get()).bytesPerSecond() / 133333);
        zanth::CSFileSetOutput(sound.get(), out.get());
      }
    }
  }
  if (qel::StopRequested()) return 1;

  const uint64_t startMs = qel::QelTimerRead();
  std::unique_ptr<BitModel> bitModel;
  if (s.rateDistortion && !RehearseRateDistortion(run, bitModel)) return 1;
  if (!FirstPass(run)) return 1;

  if (run.writer) {
    const std::string name = OGFileWrittenNames(run.writer);
    if (!OGFileFinish(writer, !qel::StopRequested())) {
      if (!qel::StopRequested()) qel::StatusMessage(DiskFullText(name, 0), 1);
      return 1;
    }
    qel::StatusMessage("Created " + name + " in " + qel::GetElapsedTime(qel::QelTimerRead() - startMs) + ".", 0);
    return 0;
  }

  if (!SecondPass(run, out.get(), sound.get())) return 1;
  const bool withSound = sound != nullptr;
  sound.reset();
  const uint64_t outputSize = qel::QelFileSize(out.get());
  if (!qel::QelFileClose(out.release())) {
    qel::StatusMessage(DiskFullText(output, errno), 1);
    return 1;
  }
  if (!outputGuard->Commit()) {
    if (!qel::StopRequested())
      qel::StatusMessage(qel::FileErrorText("Error creating Zanther file.", output, outputGuard->error()), 1);
    return 1;
  }
  // The printed figure counts every input the file was made from: a sound
  // file a list named is not among the picture files (the rates given as a
  // percentage of the size keep using the pictures' size).
  uint64_t from = run.originalSize;
  if (withSound && g->kind == kListKind && qelgfx::IsSoundFileName(soundName)) from += FileSizeOf(soundName);
  const uint64_t ratio10 = outputSize ? from * 10 / outputSize : 0;
  char text[256];
  std::snprintf(text, sizeof text, "Zanthed in %s.  From %llu To: %llu (%llu.%llu:1).",
                qel::GetElapsedTime(qel::QelTimerRead() - startMs).c_str(), static_cast<unsigned long long>(from),
                static_cast<unsigned long long>(outputSize), static_cast<unsigned long long>(ratio10 / 10),
                static_cast<unsigned long long>(ratio10 % 10));
  qel::StatusMessage(text, 0);
  if (withSound) {
    const uint64_t cutMs = SoundPastTheFilm(soundName, soundOptions);
    if (cutMs > 0)
      qel::StatusMessage("Warning: the sound is " + qel::GetElapsedTime(cutMs) +
                             " longer than the film; that much of its end was cut.",
                         1);
  }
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
    qel::StatusMessage("Error: out of memory.", 1);
  } catch (const std::exception& e) {
    qel::StatusMessage(std::string("Error: ") + e.what() + ".", 1);
  }
  // A cancel (Ctrl+C, the stop request of a reader or writer) has no message
  // of its own; say what became of the output.
  if (code != 0 && qel::StopRequested()) qel::StatusMessage("Stopped - no output was written.", 1);
  qel::StatusClose(code == 0);
  return code;
}

}  // namespace zanthc
