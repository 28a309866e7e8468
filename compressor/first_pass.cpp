#include <cstdio>
#include <cstring>
#include <memory>

#include "compressor/rate_control.h"
#include "compressor/rdo.h"
#include "compressor/run_state.h"
#include "qelutil/progress.h"
#include "qelutil/status.h"

namespace zanthc {

namespace {

void CopyOriginal(const uint8_t* pixels, const FrameLayout& layout, uint8_t* raster) {
  for (int32_t y = 0; y < layout.codedHeight; ++y)
    std::memcpy(raster + size_t(y) * layout.codedWidth, pixels + size_t(y) * layout.rowStep, layout.codedWidth);
}

}  // namespace

bool FirstPass(RunState& run) {
  const Settings& s = *run.settings;
  FrameSource& source = *run.source;
  GFile* g = run.reader;
  const FrameLayout& layout = run.layout;
  const int32_t n = run.frameCount;
  BlockAnalysis analysis(layout, s.threads, ChooseBestColour(s.forceScalar));
  std::vector<uint32_t> words(analysis.blockCount());
  std::vector<uint8_t> raster(size_t(layout.codedWidth) * layout.codedHeight);
  uint8_t framePalette[768] = {};
  std::unique_ptr<RdoChooser> chooser;
  if (run.bitModel) chooser = std::make_unique<RdoChooser>(analysis.blockCount());
  // A rehearsal only teaches the bit model what the choices code to.
  const bool rehearsal = run.rehearsal;

  source.StartPass();
  bool changed = false;
  if (!source.Read(&changed)) return false;
  for (int32_t d = 0; d < n; ++d) {
    if (qel::StopRequested()) return false;
    int32_t rate = 0;
    bool key = run.KeyRule(d, &rate);
    const PaletteRange range{source.rangeFirst(), source.rangeCount()};
    const uint64_t originalFrameSize = g->frameOriginalSize;
    if (changed) {
      analysis.SetPalette(source.palette());
      std::memcpy(framePalette, source.palette(), 768);
      if (chooser) chooser->SetPalette(source.palette());
    }
    if (run.writer && s.mixOriginals && !rehearsal) {
      CopyOriginal(source.pixels(), layout, raster.data());
      OGFilePut(run.writer, raster.data(), framePalette);
    }
    analysis.Gather(source.pixels());
    if (s.ringFrame && d == n - 2) source.Rewind();
    bool nextChanged = false;
    if (d + 1 < n && !source.Read(&nextChanged)) return false;

    analysis.ComputeCosts(key, changed, range);
    if (nextChanged) analysis.ApplyNextFrameRule(source.pixels());

    ThresholdChoice choice;
    for (;;) {
      const RateInputs inputs{run.duration10us, originalFrameSize, run.soundEstimate};
      choice = ChooseThreshold(analysis, rate, inputs);
      bool fires = false;
      if (chooser) {
        chooser->Prepare(analysis, *run.bitModel);
        const RdoChooser::Choice decided =
            rate >= 0 && rate <= 100
                ? chooser->ForDistortion(chooser->ClassicDistortion(analysis, choice.threshold))
                : chooser->ForBudget(rate > 0 ? 8 * FrameBudget(rate, inputs.duration10us, inputs.soundEstimate) : 0);
        fires = decided.changed > run.autoKeyBlocks;
      } else {
        fires = AutoKeyFires(analysis, choice.threshold, run.autoKeyBlocks);
      }
      if (key || !fires) break;
      char text[64];
      std::snprintf(text, sizeof text, "Auto-key-framing frame %i...", run.firstFrameNumber + d);
      qel::StatusSet(text);
      if (qel::StopRequested()) return false;
      analysis.MakeKeyFrame(range);
      run.hints.keyFrame[static_cast<size_t>(d)] = 1;
      key = run.KeyRule(d, &rate);
    }
    if (chooser)
      chooser->Apply(analysis, words.data());
    else
      ClassifyBlocks(analysis, choice.threshold, choice.leftover, words.data());
    if (rehearsal) {
      run.bitModel->CountFrame(words.data(), analysis.current(), analysis.blockCount());
      changed = nextChanged;
      continue;
    }
    if (run.hooks->frameDecided)
      run.hooks->frameDecided(
          {d, key, rate, choice.threshold, choice.leftover, words.data(), analysis.blockCount()});

    if (run.writer || run.hooks->reconstruction) ScatterBlocks(analysis.reconstruction(), layout, raster.data());
    if (run.hooks->reconstruction)
      run.hooks->reconstruction(d, raster.data(), layout.codedWidth, layout.codedHeight, framePalette);
    bool writeError = false;
    // A film (.mkv .mp4 .webm) holds the frames once: the ring frame, which only turns the last picture into
    // the first for looping playback, is left out.
    const bool ringIntoFilm = s.ringFrame && d == n - 1 && OGFileTakesSound(run.writer);
    if (run.writer) {
      if (!ringIntoFilm) writeError = !OGFilePut(run.writer, raster.data(), framePalette) || run.writer->writeError;
    } else {
      CountFrameSymbols(words.data(), analysis.current(), analysis.blockCount(), run.encoders, run.runStream);
      writeError = qel::QelFileWriteError(run.runStream);
    }
    if (writeError) {
      qel::StatusMessage(run.writer ? DiskFullText(run.writer->name, 0)
                                    : DiskFullText(run.runStreamName, qel::QelFileErrorNumber(run.runStream)),
                         1);
      qel::RequestStop();
      return false;
    }
    changed = nextChanged;
  }
  return true;
}

}  // namespace zanthc
