// The reader handle: input expansion, frame selection and timing, sub-frame,
// palette treatment and the pixel buffer. Format decoding is in decode_*.cpp.

#include "qelutil/graphics/gfile.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <numeric>

#include "platform/files.h"
#include "qelutil/status.h"
#include "qelutil/text_format.h"
#include "qelutil/graphics/readers/gfile_state.h"

namespace qel::graphics {

using qel::input::ExpandInput;
using qel::input::InputEntry;
using qel::input::InputSequence;

GFile::GFile() = default;
GFile::~GFile() = default;

namespace {

constexpr uint32_t kDefaultDelay10us = 10000;  // untimed inputs show 10 frames a second
constexpr uint32_t kPaletteSamples = 16;        // frames looked at for one palette for the run

// Rounds up to a multiple of 4 by adding 3 and clearing the low two bits: 10 gives 12, and 12
// stays 12.
int32_t AlignUp4(int64_t v) { return static_cast<int32_t>((v + 3) & ~int64_t{3}); }

// Reports the error through the run's progress callback and returns false, so each caller can end
// with return Fail(...).
bool Fail(GFile* g, const std::string& file, const std::string& message) {
  Report(g->state->progress, qel::ProgressKind::kError, "Error reading " + file + ": " + message + ".");
  return false;
}

// errno describes why OpenFileSource failed; a source that opens goes to OpenFrameDecoder, which
// picks the format by its first bytes.
DecoderResult OpenPath(const std::string& path) {
  auto source = OpenFileSource(path);
  if (!source) return ReadStatus::Unsupported(std::string("cannot open the file (") + std::strerror(errno) + ")");
  return OpenFrameDecoder(std::move(source), path);
}

// Sets the rate fields from a frame duration in 10-us units.
void SetRate(GFile* g, uint32_t delay10us, double forcedFps) {
  // The rate is kept as a reduced fraction of frames per second: a delay of 4000 gives 100000/4000
  // = 25/1. A forced 29.97 fps gives 29970/1000, which the gcd of 10 reduces to 2997/100, and a
  // delay of llround(100000 / 29.97) = 3337.
  uint64_t num = 100000, den = delay10us;
  if (forcedFps > 0) {
    num = static_cast<uint64_t>(std::llround(forcedFps * 1000));
    den = 1000;
    delay10us = static_cast<uint32_t>(std::clamp<double>(std::llround(100000.0 / forcedFps), 1, 100000000));
  }
  // A forced rate below 0.0005 fps rounds to a numerator of 0, which is raised to 1 so the
  // fraction stays non-zero.
  if (num == 0) num = 1;
  uint64_t d = std::gcd(num, den);
  g->rateNumerator = static_cast<uint32_t>(num / d);
  g->rateDenominator = static_cast<uint32_t>(den / d);
  // frameRate holds a duration of whole milliseconds as a positive number and any other duration
  // as its negated 10-us count: 4000 gives 40, and 3337 gives -3337.
  g->frameRate = delay10us % 100 == 0 ? static_cast<int32_t>(delay10us / 100) : -static_cast<int32_t>(delay10us);
}

// Opens every input entry to learn its frame count. Only the first kept entry's decoder stays
// open; each other decoder closes at the end of its iteration, and DecodeSequenceFrame reopens it
// when needed. entryStart[i] is the sequence index of entry i's first frame.
bool ExpandEntries(GFile* g, const InputSequence& input) {
  GFileState& s = *g->state;
  uint64_t sequenceFrames = 0;
  for (const InputEntry& e : input.entries) {
    DecoderResult opened = OpenPath(e.path);
    if (!opened) return Fail(g, e.path, opened.status().message());
    std::unique_ptr<FrameDecoder> decoder = opened.take();
    const DecoderInfo& info = decoder->info();
    if (!info.shortfall.empty()) qel::StatusMessage("Warning: " + e.path + " " + info.shortfall + ".", qel::MessageKind::kError);
    // A file with no picture is accepted only as the sole entry of a plain file input. Its decoder
    // is kept and entries stay empty, which GFileOpen reads as a sound file.
    if (info.kind == kKindNoPicture) {
      if (input.entries.size() == 1 && input.kind == InputSequence::Kind::kFile) {
        s.decoder = std::move(decoder);
        return true;
      }
      return Fail(g, e.path, "the file holds no picture");
    }
    if (!info.damage.empty()) g->damage.push_back(info.damage);
    GFileState::Entry entry;
    entry.path = e.path;
    entry.info = info;
    // e.first and e.last are 1-based and inclusive, with 0 meaning unset. First 3 and last 5 give
    // frames 2, 3 and 4 of the file. Last is clipped to the frame count, and an entry whose range
    // is empty is skipped without a start.
    uint32_t first = e.first > 0 ? static_cast<uint32_t>(e.first - 1) : 0;
    uint32_t last = e.last > 0 ? std::min<uint32_t>(static_cast<uint32_t>(e.last), info.frameCount) : info.frameCount;
    if (first >= last) continue;
    entry.firstInFile = first;
    entry.frames = last - first;
    s.entryStart.push_back(sequenceFrames);
    sequenceFrames += entry.frames;
    if (sequenceFrames > kMaxFrames) return Fail(g, e.path, "the input holds too many frames");
    if (const std::optional<platform::FileStatus> st = platform::StatusOf(e.path)) g->fileSize += st->size;
    if (s.entries.empty()) {
      s.decoder = std::move(decoder);
      s.decoderEntry = 0;
    }
    s.entries.push_back(std::move(entry));
  }
  if (s.entries.empty()) return Fail(g, input.resolvedName, "no frames are left to read");
  return true;
}

// Per-frame delays win when the file gave them, then the file's own duration, then 10000 for
// untimed input.
uint32_t FrameDelay(const GFileState::Entry& e, uint32_t frameInFile) {
  if (frameInFile < e.info.frameDelays.size()) return e.info.frameDelays[frameInFile];
  return e.info.delay10us ? e.info.delay10us : kDefaultDelay10us;
}

// Chooses the delivered frames: /S and /E over the whole sequence, then /A.
bool BuildFrameMap(GFile* g) {
  GFileState& s = *g->state;
  // The last entry's start plus its frame count is the length of the whole sequence.
  const uint64_t total = s.entryStart.back() + s.entries.back().frames;
  // /S and /E are 1-based and inclusive like the entry ranges, and /E is clipped to the total.
  uint64_t first = s.settings.startFrame > 0 ? static_cast<uint64_t>(s.settings.startFrame - 1) : 0;
  uint64_t end = s.settings.endFrame > 0 ? std::min<uint64_t>(static_cast<uint64_t>(s.settings.endFrame), total) : total;
  if (first >= end) return Fail(g, g->name, "/S and /E leave no frames");
  g->firstFrame = static_cast<int32_t>(first);
  const GFileState::Entry& e0 = s.entries[0];
  uint32_t baseDelay = FrameDelay(e0, e0.firstInFile);
  // A film of a variable frame rate is sampled at its average rate unless /A chooses one.
  double adjustRate = s.settings.adjustRate;
  if (adjustRate <= 0 && s.entries.size() == 1 && e0.info.kind == kKindFilm && !e0.info.frameDelays.empty() &&
      e0.info.delay10us > 0)
    adjustRate = 100000.0 / e0.info.delay10us;
  // When resampling to the /A rate, starts holds each chosen input frame's start time. Output
  // frame k shows the last input frame starting at or before k * outDelay. Three 4000-unit frames
  // at /A 50 (outDelay 2000) give t = 12000, six output frames, and the map 0, 0, 1, 1, 2, 2,
  // offset by first.
  if (adjustRate > 0) {
    const double outDelay = 100000.0 / adjustRate;
    std::vector<double> starts;
    double t = 0;
    for (uint64_t i = first; i < end; ++i) {
      // upper_bound minus one finds the entry whose start is at or below i: with starts 0, 10 and
      // 25, i = 10 falls in entry 1.
      size_t entry = static_cast<size_t>(std::upper_bound(s.entryStart.begin(), s.entryStart.end(), i) - s.entryStart.begin() - 1);
      const GFileState::Entry& e = s.entries[entry];
      starts.push_back(t);
      t += FrameDelay(e, e.firstInFile + static_cast<uint32_t>(i - s.entryStart[entry]));
    }
    // The output count is the total time divided by outDelay, rounded to the nearest whole number
    // and at least 1.
    const double frames = std::max(1.0, std::floor(t / outDelay + 0.5));
    if (frames > kMaxFrames) return Fail(g, g->name, "/A asks for too many frames");
    for (uint32_t k = 0; k < static_cast<uint32_t>(frames); ++k) {
      // The half unit lets an output time that falls a rounding error short of an input frame's
      // start still choose that frame.
      double at = k * outDelay + 0.5;
      size_t i = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1);
      s.map.push_back(static_cast<uint32_t>(first + i));
    }
    SetRate(g, static_cast<uint32_t>(std::llround(outDelay)), s.settings.forceRate);
  } else {
    for (uint64_t i = first; i < end; ++i) s.map.push_back(static_cast<uint32_t>(i));
    SetRate(g, baseDelay, s.settings.forceRate);
  }
  g->frameCount = static_cast<int32_t>(s.map.size());
  return true;
}

// Leaves sequence frame index decoded in s.frame, so asking again for the frame already there
// costs nothing. Moving to another entry closes the current decoder and reopens that entry's file.
bool DecodeSequenceFrame(GFile* g, uint64_t index) {
  GFileState& s = *g->state;
  if (static_cast<int64_t>(index) == s.frameIndex) return true;
  size_t entry = static_cast<size_t>(std::upper_bound(s.entryStart.begin(), s.entryStart.end(), index) - s.entryStart.begin() - 1);
  const GFileState::Entry& e = s.entries[entry];
  if (s.decoderEntry != entry) {
    s.decoder.reset();
    // decoderEntry is cleared before opening, so a failed open leaves no decoder claiming the
    // entry.
    s.decoderEntry = SIZE_MAX;
    DecoderResult opened = OpenPath(e.path);
    if (!opened) return Fail(g, e.path, opened.status().message());
    s.decoder = opened.take();
    s.decoderEntry = entry;
  }
  const uint32_t frameInFile = e.firstInFile + static_cast<uint32_t>(index - s.entryStart[entry]);
  // The reopened file is checked against the frame count measured when the input was expanded.
  if (frameInFile >= s.decoder->info().frameCount) return Fail(g, e.path, "the file has changed since it was opened");
  if (const ReadStatus status = s.decoder->Frame(frameInFile, s.frame); !status) {
    // s.frame may be partly overwritten, so the cached index is dropped.
    s.frameIndex = -1;
    return Fail(g, e.path, status.message());
  }
  s.frame.delay10us = FrameDelay(e, frameInFile);
  s.frameIndex = static_cast<int64_t>(index);
  return true;
}

// The sub-frame of the decoded frame, as RGB (always) and indices (when indexed).
void CutSubFrame(const GFile* g, const DecodedFrame& f, std::vector<uint8_t>& rgb, std::vector<uint8_t>* indices) {
  const GFileState& s = *g->state;
  const int w = g->width, h = g->height;
  // Pixels past the source's right or bottom edge are left at 0.
  rgb.assign(static_cast<size_t>(w) * h * 3, 0);
  if (indices) indices->assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    int sy = y + s.subY;
    if (sy >= f.height) break;
    for (int x = 0; x < w; ++x) {
      int sx = x + s.subX;
      if (sx >= f.width) break;
      size_t from = static_cast<size_t>(sy) * f.width + sx, to = static_cast<size_t>(y) * w + x;
      if (f.indexed) {
        uint8_t v = f.pixels[from];
        if (indices) (*indices)[to] = v;
        // An index v takes its colour from bytes v*3 to v*3+2 of the palette.
        std::memcpy(&rgb[to * 3], &f.palette[v * 3], 3);
      } else {
        std::memcpy(&rgb[to * 3], &f.pixels[from * 3], 3);
      }
    }
  }
}

// Builds the shared made palette in three steps. It starts from all zeros. With layout.system, it
// adds the system colours in entries 0 to 9 and 246 to 255 (30 bytes each). It then places the
// maker's entries from layout.first, at most layout.count of them.
void PlaceMade(GFileState& s, const std::vector<uint8_t>& entries) {
  s.made.fill(0);
  if (s.layout.system) {
    const Palette& sys = SystemColours();
    std::memcpy(s.made.data(), sys.data(), 30);
    std::memcpy(s.made.data() + 246 * 3, sys.data() + 246 * 3, 30);
  }
  std::memcpy(s.made.data() + s.layout.first * 3, entries.data(), std::min<size_t>(entries.size(), s.layout.count * 3));
}

// Builds the one palette for the run from frames spread over the input.
bool MakeRunPalette(GFile* g, bool dither) {
  GFileState& s = *g->state;
  s.runMaker = std::make_unique<PaletteMaker>(s.layout.count, dither);
  // Up to 16 delivered frames, evenly spaced over the map: with 100 mapped frames, sample k is
  // map[k * 100 / 16], at positions 0, 6, 12, ... 93. Each is decoded through the sequence cache,
  // so s.frame holds the last sample afterwards.
  const uint32_t samples = std::min<uint32_t>(kPaletteSamples, static_cast<uint32_t>(s.map.size()));
  std::vector<uint8_t> rgb;
  for (uint32_t k = 0; k < samples; ++k) {
    uint64_t at = s.map[static_cast<size_t>(uint64_t{k} * s.map.size() / samples)];
    if (!DecodeSequenceFrame(g, at)) return false;
    CutSubFrame(g, s.frame, rgb, nullptr);
    s.runMaker->Add(rgb.data(), g->width, g->height);
  }
  if (!s.runMaker->Make()) return Fail(g, g->name, "no palette could be made");
  PlaceMade(s, s.runMaker->entries());
  return true;
}

// Only the first file the palette path expands to is read, and only its frame 0. An indexed frame
// gives its palette as is; an RGB frame gets a palette made in the run's layout.
bool LoadPaletteFile(GFile* g) {
  GFileState& s = *g->state;
  std::string error;
  std::string path = s.settings.paletteFile;
  InputSequence seq;
  if (!ExpandInput(path, seq, error)) return Fail(g, path, error);
  DecoderResult decoder = OpenPath(seq.entries[0].path);
  if (!decoder) return Fail(g, seq.entries[0].path, decoder.status().message());
  if (decoder.value()->info().kind == kKindNoPicture) return Fail(g, seq.entries[0].path, "the file holds no palette");
  DecodedFrame f;
  if (const ReadStatus status = decoder.value()->Frame(0, f); !status) {
    return Fail(g, seq.entries[0].path, status.message().empty() ? "the file holds no palette" : status.message());
  }
  s.fixed.fill(0);
  if (f.indexed) {
    s.fixed = f.palette;
  } else {
    PaletteMaker maker(s.layout.count, false);
    maker.Add(f.pixels.data(), f.width, f.height);
    if (!maker.Make()) return Fail(g, seq.entries[0].path, "no palette could be made");
    PlaceMade(s, maker.entries());
    s.fixed = s.made;
  }
  s.haveFixed = true;
  return true;
}

// Copies `h` rows of `rowBytes` bytes into the delivered buffer's rows.
void DeliverRows(GFile* g, const uint8_t* rows, size_t rowBytes) {
  GFileState& s = *g->state;
  // rowBytes is at most rowWidth, so each row's padding keeps the zeros ProcessFrame wrote before
  // this copy.
  for (int y = 0; y < g->height; ++y)
    std::memcpy(&s.buffer[static_cast<size_t>(y) * g->rowWidth], &rows[static_cast<size_t>(y) * rowBytes], rowBytes);
}

// The palette of this frame and its pixels mapped to it: the fixed palette
// (a palette file or the run's one palette), the input's own palette, or
// one made here for the frame's group (/U frames, or as long as an 8-bit
// input's palette stays the same).
bool MapFrame(GFile* g, const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& indices, bool dither,
              std::vector<uint8_t>& out, Palette& palette, int& first, int& count) {
  GFileState& s = *g->state;
  const DecodedFrame& f = s.frame;
  const int w = g->width, h = g->height;
  // A fixed palette uses all 256 entries, so first and count keep the caller's 0 and 256.
  if (s.haveFixed) {
    palette = s.fixed;
    RemapToPalette(rgb.data(), w, h, palette, 0, 256, dither, out.data());
    return true;
  }
  // When copying an 8-bit input's palette, no remapping is needed: the cut indices are delivered
  // unchanged.
  if (!g->computesPalette && f.indexed) {
    palette = f.palette;
    out = indices;
    return true;
  }
  first = s.layout.first;
  count = s.layout.count;
  PaletteMaker* maker = s.runMaker.get();
  if (!maker) {
    // A new palette per group of /U frames, or whenever the input's palette changes.
    int64_t group = s.settings.paletteEvery > 0 ? g->framesRead / s.settings.paletteEvery : g->framesRead;
    bool inputChanged = f.indexed && (!s.haveLastInput || f.palette != s.lastInput);
    // Without /U, 8-bit input keeps the current group until its palette differs from the previous
    // frame's, which opens a group numbered by that frame. RGB input gets a new group, and so a
    // new palette, every frame.
    if (s.settings.paletteEvery <= 0 && f.indexed) group = inputChanged ? g->framesRead : s.group;
    if (!s.groupMaker || group != s.group) {
      s.groupMaker = std::make_unique<PaletteMaker>(count, dither);
      s.groupMaker->Add(rgb.data(), w, h);
      if (!s.groupMaker->Make()) return Fail(g, g->name, "no palette could be made");
      s.group = group;
      PlaceMade(s, s.groupMaker->entries());
    }
    maker = s.groupMaker.get();
  }
  if (!maker->Remap(rgb.data(), w, h, out.data())) return Fail(g, g->name, "the frame could not be mapped to its palette");
  // The maker's indices count from 0 within layout.count entries; adding first moves them to where
  // PlaceMade put the entries.
  for (uint8_t& v : out) v = static_cast<uint8_t>(v + first);
  palette = s.made;
  return true;
}

// A replay of recorded palettes: the same work gives the same palette as the
// recorded pass; only when it does not are the pixels mapped to the recorded
// palette.
void FollowReplay(GFile* g, const std::vector<uint8_t>& rgb, bool dither, std::vector<uint8_t>& out, Palette& palette,
                  int& first, int& count) {
  GFileState& s = *g->state;
  // Does nothing unless GFileReplayPalettes loaded palettes and one remains for this frame number.
  if (!s.replaying || static_cast<size_t>(g->framesRead) >= s.replay.size()) return;
  const Palette& recorded = s.replay[static_cast<size_t>(g->framesRead)];
  // A range set by GFileSetPaletteRange replaces the range used for this frame's remap and
  // delivery.
  if (s.pendingFirst >= 0) {
    first = s.pendingFirst;
    count = s.pendingCount;
  }
  if (recorded != palette) {
    palette = recorded;
    RemapToPalette(rgb.data(), g->width, g->height, palette, first, count, dither, out.data());
  }
}

// Turns the decoded frame into the delivered pixels and palette.
bool ProcessFrame(GFile* g) {
  GFileState& s = *g->state;
  const DecodedFrame& f = s.frame;
  const int w = g->width, h = g->height;
  std::vector<uint8_t> rgb, indices;
  CutSubFrame(g, f, rgb, f.indexed ? &indices : nullptr);
  // The whole buffer, padding included, is zeroed before rows are copied in.
  std::fill(s.buffer.begin(), s.buffer.end(), 0);
  // True colour delivers the cut RGB rows and an empty palette.
  if (s.paletteMode == kGFileTrueColour) {
    DeliverRows(g, rgb.data(), static_cast<size_t>(w) * 3);
    g->paletteFirst = 0;
    g->paletteCount = 0;
    std::memset(g->palette, 0, 768);
    return true;
  }
  const int halftone = s.settings.halftone;
  // halftone 1 always dithers, 0 dithers only RGB input, and any other value never dithers.
  const bool dither = halftone == 1 || (halftone == 0 && !f.indexed);
  std::vector<uint8_t> out(static_cast<size_t>(w) * h);
  Palette palette{};
  int first = 0, count = 256;
  if (!MapFrame(g, rgb, indices, dither, out, palette, first, count)) return false;
  // Recorded after MapFrame, so MapFrame compares each frame with the one before it.
  if (f.indexed) {
    s.lastInput = f.palette;
    s.haveLastInput = true;
  }
  FollowReplay(g, rgb, dither, out, palette, first, count);
  DeliverRows(g, out.data(), static_cast<size_t>(w));
  std::memcpy(g->palette, palette.data(), 768);
  g->paletteFirst = first;
  g->paletteCount = count;
  // A pending palette range applies to one delivered frame only.
  s.pendingFirst = -1;
  return true;
}

// Applies gamma, then the brightness percentage, to each byte: with gamma 2 and 100%, 128 becomes
// (128/255)^0.5 * 255 ≈ 180.7, stored as 181. A gamma of 0 or less is skipped.
void AdjustPalette(uint8_t* p, size_t n, int32_t percent, double gamma) {
  if (percent == 100 && gamma == 1.0) return;
  for (size_t i = 0; i < n; ++i) {
    double v = p[i] / 255.0;
    if (gamma > 0 && gamma != 1.0) v = std::pow(v, 1.0 / gamma);
    v = v * percent / 100.0;
    p[i] = static_cast<uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
  }
}

// What the input is: its kind and names, the picture's size and depth, where
// its data starts, and where its sound is.
void DescribeInput(GFile* g, const InputSequence& input) {
  // Everything is read from the first entry's info. Series and lists take their own kind numbers
  // and names. Only a single file gives a data offset, sound tracks and a Zanther handle.
  GFileState& s = *g->state;
  const DecoderInfo& info0 = s.entries[0].info;
  const bool single = input.kind == InputSequence::Kind::kFile;
  g->kind = single ? info0.kind : input.kind == InputSequence::Kind::kSeries ? kKindSeries : kKindList;
  g->kindName = single ? info0.kindName : input.kind == InputSequence::Kind::kSeries ? "Series" : "List";
  g->fileWidth = info0.width;
  g->fileHeight = info0.height;
  g->depth = info0.depth;
  g->startOffset = single ? info0.dataOffset : 0;
  if (single) {
    std::copy(std::begin(info0.trackFormat), std::end(info0.trackFormat), g->trackFormat);
    g->zanth = s.decoder ? s.decoder->zanthHandle() : nullptr;
  }
  // A sound file named with the input wins over sound inside the first file.
  if (!input.soundFile.empty()) {
    g->hasSound = true;
    g->soundFile = input.soundFile;
  } else if (info0.hasSound) {
    g->hasSound = true;
    g->soundFile = s.entries[0].path;
  }
}

// The sub-frame (/X /Y /W /H) within the picture.
bool PlaceSubFrame(GFile* g) {
  // Negative /X and /Y count as 0, and width and height are clipped to the picture: width 320, /X
  // 300 and /W 50 give a width of 20.
  GFileState& s = *g->state;
  const GFileSettings& set = s.settings;
  s.subX = std::max(0, set.subX);
  s.subY = std::max(0, set.subY);
  if (s.subX >= g->fileWidth || s.subY >= g->fileHeight)
    return Fail(g, g->name, "the sub-frame (/X /Y) lies outside the picture");
  g->width = set.subW > 0 ? std::min(set.subW, g->fileWidth - s.subX) : g->fileWidth - s.subX;
  g->height = set.subH > 0 ? std::min(set.subH, g->fileHeight - s.subY) : g->fileHeight - s.subY;
  return true;
}

// Palettes: copied from 8-bit input, taken from a palette file, or made here
// (one for the whole run when the mode asks for one).
bool SetUpPalettes(GFile* g) {
  // makes is true when this reader must build palettes. That needs no true colour, no palette
  // file, and either a mode other than copying, RGB input, or system colours set to 1. A palette
  // file loads before any run palette, and a run palette is made only without /U.
  GFileState& s = *g->state;
  const GFileSettings& set = s.settings;
  const bool trueColour = s.paletteMode == kGFileTrueColour;
  const bool trueColourInput = s.entries[0].info.depth > 8;
  const bool makes = !trueColour && set.paletteFile.empty() &&
                     (s.paletteMode != kGFileCopyPalette || trueColourInput || set.systemColours == 1);
  g->computesPalette = makes;
  s.layout = ChoosePaletteLayout(set.colours, set.paletteStart, set.rotationReserve, set.systemColours != 2);
  if (!set.paletteFile.empty() && !trueColour && !LoadPaletteFile(g)) return false;
  const bool onePalette = s.paletteMode == kGFileOnePalette || (s.paletteMode == kGFileCopyPalette && trueColourInput);
  if (makes && onePalette && set.paletteEvery <= 0) {
    const bool dither = set.halftone == 1 || (set.halftone == 0 && trueColourInput);
    if (!MakeRunPalette(g, dither)) return false;
  }
  return true;
}

}  // namespace

GFile* GFileOpen(const char* name, uint32_t paletteMode, const GFileSettings* settings, const char* statusLabel,
                 GFileProgress progress) {
  auto g = std::make_unique<GFile>();
  g->state = std::make_unique<GFileState>();
  GFileState& s = *g->state;
  s.settings = settings ? *settings : GFileSettings{};
  // Palette modes above kGFileNewPalettes fall back to copying.
  s.paletteMode = paletteMode > kGFileNewPalettes ? kGFileCopyPalette : paletteMode;
  s.label = statusLabel ? statusLabel : "";
  s.progress = progress;
  InputSequence input;
  std::string error;
  if (!ExpandInput(name ? name : "", input, error)) {
    Report(progress, qel::ProgressKind::kError, "Error opening " + std::string(name ? name : "") + ": " + error + ".");
    return nullptr;
  }
  g->name = input.resolvedName;
  if (!ExpandEntries(g.get(), input)) return nullptr;
  // Only a sole picture-less file reaches here with no entries.
  if (s.entries.empty()) {  // a sound file
    g->kind = kKindNoPicture;
    g->kindName = s.decoder ? s.decoder->info().kindName : "Sound";
    g->hasSound = true;
    g->soundFile = g->name;
    s.decoder.reset();
    return g.release();
  }
  const bool single = input.kind == InputSequence::Kind::kFile;
  // DescribeInput gives the file size that PlaceSubFrame clips against. The buffer and
  // SetUpPalettes then rely on the sub-frame's size, and SetUpPalettes also relies on the frame
  // map.
  DescribeInput(g.get(), input);
  if (!PlaceSubFrame(g.get()) || !BuildFrameMap(g.get())) return nullptr;
  const bool trueColour = s.paletteMode == kGFileTrueColour;
  // Row width and row count are rounded up to multiples of 4: a 10-pixel-wide, 7-row 8-bit picture
  // gets a 12 x 8 buffer.
  g->rowWidth = AlignUp4(int64_t{g->width} * (trueColour ? 3 : 1));
  g->bufferHeight = AlignUp4(g->height);
  s.buffer.assign(static_cast<size_t>(g->rowWidth) * g->bufferHeight, 0);
  g->pixels = s.buffer.data();
  if (!SetUpPalettes(g.get())) return nullptr;
  // Unless the open decoder is a single file's own, the frame cached while making palettes is
  // forgotten, so the first GFileGet decodes it afresh.
  if (!single || s.decoderEntry != 0) s.frameIndex = -1;
  return g.release();
}

// Delivers the next mapped frame. Returns 2 when its palette differs from the previously delivered
// one or it is the first frame, and 1 when the palette is the same. Returns 0 at the end, on a
// failure, or when Report returns true for the progress update.
int GFileGet(GFile* g, uint8_t* destination, int32_t destinationPitch, int32_t destinationHeight,
             int32_t brightnessPercent, double gamma, uint32_t) {
  if (!g || !g->state || g->kind == kKindNoPicture) return 0;
  GFileState& s = *g->state;
  if (g->framesRead >= g->frameCount) return 0;
  if (Report(s.progress, qel::ProgressKind::kUpdate,
             Format("%s frame %d of %d", s.label.c_str(), g->framesRead + 1 + g->firstFrame, g->firstFrame + g->frameCount)))
    return 0;
  if (!DecodeSequenceFrame(g, s.map[static_cast<size_t>(g->framesRead)])) return 0;
  if (!ProcessFrame(g)) return 0;
  // Brightness and gamma change the pixels in true colour and only the palette otherwise; the
  // palette comparison below sees the adjusted colours.
  if (s.paletteMode == kGFileTrueColour) AdjustPalette(s.buffer.data(), s.buffer.size(), brightnessPercent, gamma);
  else AdjustPalette(g->palette, 768, brightnessPercent, gamma);
  g->frameOriginalSize = s.frame.sourceBytes;
  g->frameDelay10us = s.frame.delay10us;
  // Copies no more than the buffer's height and row width into the caller's rows, cutting to a
  // smaller pitch or height.
  if (destination && destinationPitch > 0) {
    for (int32_t y = 0; y < std::min(destinationHeight, g->bufferHeight); ++y)
      std::memcpy(destination + static_cast<size_t>(y) * destinationPitch, &s.buffer[static_cast<size_t>(y) * g->rowWidth],
                  static_cast<size_t>(std::min(destinationPitch, g->rowWidth)));
  }
  ++g->framesRead;
  Palette now;
  std::memcpy(now.data(), g->palette, 768);
  const bool changed = !s.deliveredAny || now != s.delivered;
  s.delivered = now;
  s.deliveredAny = true;
  return changed ? 2 : 1;
}

// Rewinds delivery to the first mapped frame and forgets palette-group and input-palette history,
// so the first pass's palettes are made again. The cached decoded frame and any loaded replay
// stay.
void GFileReset(GFile* g) {
  if (!g || !g->state) return;
  g->framesRead = 0;
  g->state->deliveredAny = false;
  g->state->group = -1;
  g->state->groupMaker.reset();
  g->state->haveLastInput = false;
}

// Reads the palette of every frame of a FLIC file; any failure returns false before the current
// replay state is touched.
bool GFileReplayPalettes(GFile* g, const char* flicName) {
  if (!g || !g->state || !flicName) return false;
  DecoderResult opened = OpenPath(flicName);
  if (!opened || opened.value()->info().kind != kKindFlic) return false;
  const std::unique_ptr<FrameDecoder> decoder = opened.take();
  std::vector<Palette> palettes;
  DecodedFrame f;
  for (uint32_t i = 0; i < decoder->info().frameCount; ++i) {
    if (!decoder->Frame(i, f).ok()) return false;
    palettes.push_back(f.palette);
  }
  g->state->replay = std::move(palettes);
  g->state->replaying = true;
  return true;
}

// first is clamped to 0..255 and count to fit after it: first 250 with count 20 gives count 6.
void GFileSetPaletteRange(GFile* g, int32_t first, int32_t count) {
  if (!g || !g->state) return;
  first = std::clamp(first, 0, 255);
  g->state->pendingFirst = first;
  g->state->pendingCount = std::clamp(count, 1, 256 - first);
}

void GFileSetStatusLabel(GFile* g, const char* label) {
  if (g && g->state) g->state->label = label ? label : "";
}

void GFileClose(GFile* g) { delete g; }

}  // namespace qel::graphics
