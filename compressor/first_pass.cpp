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

// What the first pass keeps from frame to frame.
struct PassBuffers {
  explicit PassBuffers(const RunState& run)
      : analysis(run.layout, run.settings->threads, ChooseBestColour(run.settings->forceScalar)),
        words(analysis.blockCount()), raster(size_t(run.layout.codedWidth) * run.layout.codedHeight) {
    if (run.bitModel) chooser = std::make_unique<RdoChooser>(analysis.blockCount());
  }
  BlockAnalysis analysis;
  std::vector<uint32_t> words;
  std::vector<uint8_t> raster;
  uint8_t framePalette[768] = {};
  std::unique_ptr<RdoChooser> chooser;  // --rdo
};

// The frame's error threshold. A frame that would change more blocks than the
// auto-key limit becomes a key frame (`key` and `rate` follow) and is decided
// again. False when stopped.
bool ChooseFrameThreshold(RunState& run, PassBuffers& p, int32_t d, PaletteRange range, uint64_t originalFrameSize,
                          bool& key, int32_t& rate, ThresholdChoice& choice) {
  for (;;) {
    const RateInputs inputs{run.duration10us, originalFrameSize, run.soundEstimate};
    choice = ChooseThreshold(p.analysis, rate, inputs);
    bool fires = false;
    if (p.chooser) {
      p.chooser->Prepare(p.analysis, *run.bitModel);
      const RdoChooser::Choice decided =
          rate >= 0 && rate <= 100
              ? p.chooser->ForDistortion(p.chooser->ClassicDistortion(p.analysis, choice.threshold))
              : p.chooser->ForBudget(rate > 0 ? 8 * FrameBudget(rate, inputs.duration10us, inputs.soundEstimate) : 0);
      fires = decided.changed > run.autoKeyBlocks;
    } else {
      fires = AutoKeyFires(p.analysis, choice.threshold, run.autoKeyBlocks);
    }
    if (key || !fires) return true;
    char text[64];
    std::snprintf(text, sizeof text, "Auto-key-framing frame %i...", run.firstFrameNumber + d);
    qel::StatusSet(text);
    if (qel::StopRequested()) return false;
    p.analysis.MakeKeyFrame(range);
    run.hints.keyFrame[static_cast<size_t>(d)] = 1;
    key = run.KeyRule(d, &rate);
  }
}

// Hands the decided frame on: to the test hooks, and to the other-format
// writer as the decoder will show it, or counted into the run stream for the
// Zanther file. False when a write failed (reported; the run stops).
bool DeliverFrame(RunState& run, PassBuffers& p, int32_t d, bool key, int32_t rate, const ThresholdChoice& choice) {
  const Settings& s = *run.settings;
  const FrameLayout& layout = run.layout;
  BlockAnalysis& analysis = p.analysis;
  if (run.hooks->frameDecided)
    run.hooks->frameDecided(
        {d, key, rate, choice.threshold, choice.leftover, p.words.data(), analysis.blockCount()});

  if (run.writer || run.hooks->reconstruction) ScatterBlocks(analysis.reconstruction(), layout, p.raster.data());
  if (run.hooks->reconstruction)
    run.hooks->reconstruction(d, p.raster.data(), layout.codedWidth, layout.codedHeight, p.framePalette);
  bool writeError = false;
  // A film (.mkv .mp4 .webm) holds the frames once: the ring frame, which only turns the last picture into
  // the first for looping playback, is left out.
  const bool ringIntoFilm = s.ringFrame && d == run.frameCount - 1 && qel::graphics::OGFileTakesSound(run.writer);
  if (run.writer) {
    if (!ringIntoFilm) writeError = !qel::graphics::OGFilePut(run.writer, p.raster.data(), p.framePalette) || run.writer->writeError;
  } else {
    CountFrameSymbols(p.words.data(), analysis.current(), analysis.blockCount(), run.encoders, run.runStream);
    writeError = qel::QelFileWriteError(run.runStream);
  }
  if (writeError) {
    qel::StatusMessage(run.writer ? DiskFullText(run.writer->name, 0)
                                  : DiskFullText(run.runStreamName, qel::QelFileErrorNumber(run.runStream)), qel::MessageKind::kError);
    qel::RequestStop();
    return false;
  }
  return true;
}

}  // namespace

bool FirstPass(RunState& run) {
  const Settings& s = *run.settings;
  FrameSource& source = *run.source;
  const FrameLayout& layout = run.layout;
  const int32_t n = run.frameCount;
  PassBuffers p(run);
  BlockAnalysis& analysis = p.analysis;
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
    const uint64_t originalFrameSize = run.reader->frameOriginalSize;
    if (changed) {
      analysis.SetPalette(source.palette());
      std::memcpy(p.framePalette, source.palette(), 768);
      if (p.chooser) p.chooser->SetPalette(source.palette());
    }
    if (run.writer && s.mixOriginals && !rehearsal) {
      CopyOriginal(source.pixels(), layout, p.raster.data());
      qel::graphics::OGFilePut(run.writer, p.raster.data(), p.framePalette);
    }
    analysis.Gather(source.pixels());
    if (s.ringFrame && d == n - 2) source.Rewind();
    bool nextChanged = false;
    if (d + 1 < n && !source.Read(&nextChanged)) return false;

    analysis.ComputeCosts(key, changed, range);
    if (nextChanged) analysis.ApplyNextFrameRule(source.pixels());
    ThresholdChoice choice;
    if (!ChooseFrameThreshold(run, p, d, range, originalFrameSize, key, rate, choice)) return false;
    if (p.chooser)
      p.chooser->Apply(analysis, p.words.data());
    else
      ClassifyBlocks(analysis, choice.threshold, choice.leftover, p.words.data());
    if (rehearsal)
      run.bitModel->CountFrame(p.words.data(), analysis.current(), analysis.blockCount());
    else if (!DeliverFrame(run, p, d, key, rate, choice))
      return false;
    if (!rehearsal && !run.codedKey.empty()) run.codedKey[static_cast<size_t>(d)] = key;
    changed = nextChanged;
  }
  return true;
}

}  // namespace zanthc
