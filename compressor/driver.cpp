// The run of ZanthC: open the input, set up the output, the two passes, the
// summary and the clean-up.
#include <cstdio>
#include <memory>

#include "compressor/rate_control.h"
#include "compressor/run_state.h"
#include "platform/paths.h"
#include "qelutil/console.h"
#include "qelutil/output_files.h"
#include "qelutil/progress.h"
#include "qelutil/status.h"
#include "qelutil/switches.h"
#include "qelutil/text_format.h"

namespace zanthc {

namespace {

struct GFileCloser {
  void operator()(GFile* g) const { GFileClose(g); }
};
struct CSFileCloser {
  void operator()(zanth::CSFile* f) const { zanth::CSFileClose(f); }
};

// Closes an other-format writer that the run did not finish: what it wrote is removed.
struct WriterGuard {
  OGFile* writer = nullptr;
  ~WriterGuard() {
    if (writer) OGFileClose(writer, false);
  }
};

// The sound is optional: a sound that cannot be opened is reported and the
// file is made without it, so this routine shows errors without stopping.
int SoundOpenProgress(const char* text, int kind) {
  if (kind == qel::kProgressError) {
    qel::StatusMessage(text ? text : "", 1);
    return qel::StopRequested();
  }
  return qel::StandardProgressRoutine(text, kind);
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

}  // namespace

int RunZanthC(const Settings& s, const Hooks& hooks) {
  // Names may be written the Windows way (backslashes, drive letters, any case).
  const std::string hintFile = s.hintFile.empty() ? std::string() : platform::MapPath(s.hintFile);
  qel::TempFileGuard hintGuard;
  if (s.deleteHintFile) hintGuard = qel::TempFileGuard(hintFile);

  std::unique_ptr<GFile, GFileCloser> reader(GFileOpen(s.input.c_str(), static_cast<uint32_t>(s.paletteControl + 1),
                                                       &s.graphics, "Analyzing", qel::StandardProgress));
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
  run.layout.codedWidth = g->rowWidth;
  run.layout.codedHeight = s.heightMode ? (alignedHeight / 2) & ~3 : alignedHeight;
  run.layout.rowStep = s.heightMode ? 2 * g->rowWidth : g->rowWidth;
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
  WriterGuard writer;
  writer.writer = OGFileCreate(nullptr, output.c_str(), run.frameCount, g->rateNumerator, g->rateDenominator,
                               run.layout.codedWidth, run.layout.codedHeight, run.layout.codedWidth,
                               qel::StandardProgress, kOGFileLeaveZanther | (s.overwrite ? kOGFileOverwrite : 0),
                               static_cast<uint32_t>(s.paletteControl + 1));
  if (qel::StopRequested()) return 1;
  run.writer = writer.writer;
  // A film output carries the input's sound unless /L-1 or --no-sound says
  // none; as for a Zanther file, a sound that cannot be read is reported and
  // the film is made without it.
  qelgfx::SFilePtr filmSound;
  qelgfx::FilmOptions film = s.film;
  film.noSound = film.noSound || s.sound.lossyLevel < 0;
  if (run.writer) (void)qelgfx::AttachFilmSound(run.writer, *g, s.graphics, film, SoundOpenProgress, filmSound);
  const std::string folder = qel::FolderOf(output);

  qel::TempFileGuard runStreamGuard;
  qel::QelFilePtr runStream;
  if (!run.writer) {
    if (!s.overwrite && !qel::overwrite(output, 0)) return 1;
    runStreamGuard = qel::TempFileGuard(qel::GetTempName(folder, "zth", qel::QelTimerRead()));
    if (!runStreamGuard.path().empty()) runStream.reset(qel::QelFileCreate(128000, runStreamGuard.path()));
    if (!runStream) {
      qel::StatusMessage("Error creating temporary file.", 1);
      return 1;
    }
    run.runStream = runStream.get();
  }

  InitHints(run.hints, run.frameCount);
  if (!hintFile.empty()) {
    const HintContext context{run.firstFrameNumber, run.frameCount, run.originalSize,
                              static_cast<uint32_t>(g->frameCount), run.duration10us};
    std::vector<std::string> warnings;
    if (!ReadHintFile(hintFile, context, run.hints, &warnings))
      qel::StatusMessage("Error opening the hint file: " + s.hintFile, 1);
    for (const auto& w : warnings) qel::StatusMessage(w, 1);
  }

  FrameSource source(g, folder, run.frameCount);
  run.source = &source;

  std::unique_ptr<qel::OutputGuard> outputGuard;
  qel::QelFilePtr out;
  std::unique_ptr<zanth::CSFile, CSFileCloser> sound;
  if (!run.writer) {
    outputGuard = std::make_unique<qel::OutputGuard>(output);
    if (outputGuard->ok()) out.reset(qel::QelFileCreate(128000, outputGuard->tempPath()));
    if (!out) {
      qel::StatusMessage("Error creating Zanther file.", 1);
      return 1;
    }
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
      const std::string soundName = g->soundFile.empty() ? g->name : g->soundFile;
      sound.reset(zanth::CSFileOpen(soundName, options, SoundOpenProgress));
      if (sound) {
        run.soundEstimate = static_cast<uint32_t>(d * zanth::CSFileGetFormat(sound.get()).bytesPerSecond() / 133333);
        zanth::CSFileSetOutput(sound.get(), out.get());
      }
    }
  }
  if (qel::StopRequested()) return 1;

  const uint64_t startMs = qel::QelTimerRead();
  if (!FirstPass(run)) return 1;

  if (run.writer) {
    const std::string name = run.writer->name;
    OGFile* finished = writer.writer;
    writer.writer = nullptr;
    if (!OGFileClose(finished, !qel::StopRequested())) {
      if (!qel::StopRequested()) qel::StatusMessage(kDiskFullMessage, 1);
      return 1;
    }
    qel::StatusMessage("Created " + name + " in " + qel::GetElapsedTime(qel::QelTimerRead() - startMs) + ".", 0);
    return 0;
  }

  if (!SecondPass(run, out.get(), sound.get())) return 1;
  sound.reset();
  const uint64_t outputSize = qel::QelFileSize(out.get());
  if (!qel::QelFileClose(out.release())) {
    qel::StatusMessage(kDiskFullMessage, 1);
    return 1;
  }
  if (!outputGuard->Commit()) {
    if (!qel::StopRequested()) qel::StatusMessage("Error creating Zanther file.", 1);
    return 1;
  }
  const uint64_t ratio10 = outputSize ? run.originalSize * 10 / outputSize : 0;
  char text[256];
  std::snprintf(text, sizeof text, "Zanthed in %s.  From %llu To: %llu (%llu.%llu:1).",
                qel::GetElapsedTime(qel::QelTimerRead() - startMs).c_str(),
                static_cast<unsigned long long>(run.originalSize), static_cast<unsigned long long>(outputSize),
                static_cast<unsigned long long>(ratio10 / 10), static_cast<unsigned long long>(ratio10 % 10));
  qel::StatusMessage(text, 0);
  return 0;
}

int ZanthCMain(std::string line, const Hooks& hooks) {
  qel::StatusOpen("Zanth", "Zanther compressor. V 4.2a", [] { qel::RequestStop(); });
  Settings settings;
  if (ParseCommandLine(std::move(line), settings) != ParseResult::kOk) {
    ShowUsage();
    qel::StatusClose(false);
    return 1;
  }
  const int code = RunZanthC(settings, hooks);
  // A cancel (Ctrl+C, the stop request of a reader or writer) has no message
  // of its own; say what became of the output.
  if (code != 0 && qel::StopRequested()) qel::StatusMessage("Stopped - no output was written.", 1);
  qel::StatusClose(code == 0);
  return code;
}

}  // namespace zanthc
