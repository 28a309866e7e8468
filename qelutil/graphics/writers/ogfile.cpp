// The writer handle: picks the format by extension, checks overwriting, and
// feeds frames to the format's writer.

#include "qelutil/graphics/ogfile.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "platform/paths.h"
#include "qelutil/graphics/writers/animation_writers.h"
#include "qelutil/graphics/writers/film_writer.h"
#include "qelutil/graphics/writers/output_file.h"
#include "qelutil/output_files.h"

namespace qel::graphics {

// Per-handle state behind OGFile. `film` points at the same object `writer` owns and is null for
// every other kind, so it never outlives `writer`.
struct OGFileState {
  std::unique_ptr<FramesWriter> writer;
  FilmWriter* film = nullptr;  // the writer, when it is a film (.mkv .mp4 .webm)
  GFileProgress progress;
  int width = 0, height = 0, rowWidth = 0;
  bool trueColour = false;
  bool stopped = false;
  // Delays are in units of 10 µs, so the default 10000 is 0.1 s per frame. A non-zero
  // `nextDelay10us` replaces it for one frame only.
  uint32_t delay10us = 10000;
  uint32_t nextDelay10us = 0;
  int32_t frameCount = 0;
  // Filled only for still series. It holds every numbered name checked at creation, in frame
  // order.
  std::vector<std::string> seriesNames;  // one file per frame: each frame's name
};

OGFile::OGFile() = default;
OGFile::~OGFile() = default;

namespace {

// Takes the text after the last dot, lower-cased, but only when that dot lies after the last
// slash. "Out.GIF" gives "gif", while "dir.v1/film" gives "" because its only dot sits in the
// folder name.
std::string Extension(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = name.substr(dot + 1);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

bool IsStillExtension(const std::string& ext) {
  static const char* const kStills[] = {"bmp", "dib", "pcx", "tga", "jpg", "jpeg", "tif", "tiff"};
  return std::find(std::begin(kStills), std::end(kStills), ext) != std::end(kStills);
}

// Asks before an existing output is replaced (one answer covers a whole
// series). False when the answer was no.
bool MayReplace(const std::vector<std::string>& targets, uint32_t mode) {
  // With overwrite forced, existing files are not looked for at all. Otherwise the first existing
  // target decides the answer for the whole list.
  if (mode & kOGFileOverwrite) return true;
  for (const std::string& t : targets) {
    // The question (or, with no terminal, the refusal naming /O) is the library's.
    if (platform::Exists(t)) return qel::overwrite(t, 0);
  }
  return true;
}

// The format's writer for the extension, and the kind's name in `w`; null
// with `error` set when it cannot be made. An extension that names no format
// leaves the kind's name empty.
std::unique_ptr<FramesWriter> MakeWriter(const std::string& ext, const WriterSetup& setup, uint32_t rateNumerator,
                                         uint32_t rateDenominator, OGFile& w, std::string& error) {
  // The kind's name is set before the writer is made. The caller can then tell an unknown
  // extension (empty name) from a known one whose writer failed (name set, null result).
  OGFileState& s = *w.state;
  if (ext == "flc" || ext == "fli") {
    w.kindName = "FLC";
    return MakeFlicWriter(setup, error);
  }
  if (ext == "gif") {
    w.kindName = "GIF";
    return MakeGifWriter(setup, error);
  }
  if (ext == "png" || ext == "apng") {
    w.kindName = "PNG";
    return MakePngWriter(setup, error);
  }
  if (ext == "avi") {
    w.kindName = "AVI";
    return MakeAviWriter(setup, rateNumerator, rateDenominator, error);
  }
  if (FilmKind film; FilmKindOf(ext, &film)) {
    auto made = MakeFilmWriter(film, setup, rateNumerator, rateDenominator, error);
    // This is taken even when `made` is null, in which case `film` stays null too.
    s.film = made.get();
    static const char* const kFilmNames[] = {"Matroska", "MP4", "WebM"};
    w.kindName = kFilmNames[static_cast<int>(film)];
    return made;
  }
  if (IsStillExtension(ext)) {
    StillFormat f = ext == "pcx" ? StillFormat::kPcx : ext == "tga" ? StillFormat::kTga
                    : (ext == "jpg" || ext == "jpeg") ? StillFormat::kJpeg
                    : (ext == "tif" || ext == "tiff") ? StillFormat::kTiff : StillFormat::kBmp;
    // Looked up by the numeric value of StillFormat, so this list must keep that enum's order.
    static const char* const kNames[] = {"BMP", "PCX", "TGA", "JPEG", "PNG", "TIFF"};
    w.kindName = kNames[static_cast<int>(f)];
    return MakeSeriesWriter(f, setup, error);
  }
  return nullptr;
}

}  // namespace

OGFile* OGFileCreate(void*, const char* name, int32_t frameCount, uint32_t rateNumerator, uint32_t rateDenominator,
                     int32_t width, int32_t height, int32_t rowWidth, GFileProgress progress, uint32_t mode,
                     uint32_t paletteMode) {
  const std::string given = name ? name : "";
  const std::string ext = Extension(given);
  // A .zth name is refused before any other check. kOGFileLeaveZanther only silences the message.
  if (ext == "zth") {
    if (!(mode & kOGFileLeaveZanther))
      Report(progress, qel::ProgressKind::kError, "Cannot write " + given + ": Zanther files are made by the compressor.");
    return nullptr;
  }
  auto fail = [&](const std::string& why) -> OGFile* {
    Report(progress, qel::ProgressKind::kError, "Error creating " + given + ": " + why + ".");
    return nullptr;
  };
  const bool trueColour = paletteMode == 0;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return fail("the frame size is not usable");
  // The row width is in bytes: three per pixel in true colour, one with a palette. A true-colour
  // width of 100 needs at least 300.
  if (rowWidth < width * (trueColour ? 3 : 1)) return fail("the row width is smaller than the frame");
  WriterSetup setup;
  setup.path = platform::MapPath(given);
  setup.width = width;
  setup.height = height;
  setup.frameCount = std::max<int32_t>(frameCount, 1);
  // A zero rate falls back to 10 frames per second, and a zero denominator to 1.
  if (rateNumerator == 0) rateNumerator = 10, rateDenominator = 1;
  if (rateDenominator == 0) rateDenominator = 1;
  // Worked example: 25/1 fps gives 1 × 100000 / 25 = 4000, that is 0.04 s. 30000/1001 gives
  // 100100000 / 30000 = 3336 after truncation. The clamp keeps the result between 1 and 100000000.
  setup.delay10us = static_cast<uint32_t>(std::clamp<uint64_t>(uint64_t{rateDenominator} * 100000 / rateNumerator, 1, 100000000));

  // Names that would be replaced.
  const bool series = IsStillExtension(ext);
  std::vector<std::string> targets = series ? SeriesNames(setup.path, setup.frameCount) : std::vector<std::string>{setup.path};
  // A refusal is reported as a stop with no message, not as an error.
  if (!MayReplace(targets, mode)) {
    Report(progress, qel::ProgressKind::kStop, "");
    return nullptr;
  }

  auto w = std::make_unique<OGFile>();
  // The state must exist before MakeWriter, which stores the film pointer through `w.state`.
  w->state = std::make_unique<OGFileState>();
  OGFileState& s = *w->state;
  std::string error;
  s.writer = MakeWriter(ext, setup, rateNumerator, rateDenominator, *w, error);
  // The half-made handle is freed by `w` going out of scope on both failure returns.
  if (w->kindName.empty())
    return fail("the output format is not known by its extension (use .flc, .avi, .gif, .png, .bmp, .pcx, .tga, .jpg, .tif, .mkv, .mp4 or .webm)");
  if (!s.writer) return fail(error);
  w->name = targets.front();
  s.progress = progress;
  s.width = width;
  s.height = height;
  s.rowWidth = rowWidth;
  s.trueColour = trueColour;
  s.delay10us = setup.delay10us;
  // The raw count is kept; every use applies the same floor of one frame that `setup.frameCount`
  // got.
  s.frameCount = frameCount;
  if (series) s.seriesNames = std::move(targets);
  // The caller now owns the handle, and OGFileClose is what frees it.
  return w.release();
}

// A failure sets `writeError`, after which every later call returns false without writing.
bool OGFilePut(OGFile* w, const uint8_t* pixels, const uint8_t* palette) {
  if (!w || !w->state || !w->state->writer || w->writeError) return false;
  OGFileState& s = *w->state;
  // The count given at creation decided the names that were checked (and, for
  // a series, numbered) and the form of the file: a frame past it is refused.
  if (w->framesWritten >= std::max<int32_t>(s.frameCount, 1)) {
    Report(s.progress, qel::ProgressKind::kError,
           Format("Error writing %s: more frames than the %d announced.", w->name.c_str(), std::max<int32_t>(s.frameCount, 1)));
    w->writeError = true;
    return false;
  }
  // A stop request from the progress callback still lets this frame be written. It only marks the
  // run, so that OGFileClose will not keep the file.
  if (Report(s.progress, qel::ProgressKind::kUpdate, Format("Writing frame %d", w->framesWritten + 1))) s.stopped = true;
  // With no palette given, 256 black entries (3 bytes each) are passed instead.
  static const uint8_t kBlack[768] = {};
  StillPicture p{s.width, s.height, !s.trueColour, pixels, s.rowWidth, palette ? palette : kBlack};
  // A delay set by OGFileSetNextDelay is used once, then cleared here.
  uint32_t delay = s.nextDelay10us ? s.nextDelay10us : s.delay10us;
  s.nextDelay10us = 0;
  if (!s.writer->Frame(p, delay)) {
    // Only a film writer's message is reported by this function.
    if (s.film && !s.film->error().empty())
      Report(s.progress, qel::ProgressKind::kError, "Error writing " + w->name + ": " + s.film->error() + ".");
    w->writeError = true;
    return false;
  }
  ++w->framesWritten;
  // For a series this records the file name of the frame just written. Other kinds have no series
  // names, so `lastName` is left unchanged.
  if (static_cast<size_t>(w->framesWritten) <= s.seriesNames.size()) w->lastName = s.seriesNames[w->framesWritten - 1];
  return true;
}

std::string OGFileWrittenNames(const OGFile* w) {
  if (!w) return {};
  // For a series "x" … "y" of 3 frames this gives "x to y (3 files)". A single file or one frame
  // gives just the first name.
  if (w->framesWritten <= 1 || w->lastName.empty() || w->lastName == w->name) return w->name;
  return w->name + " to " + w->lastName + " (" + std::to_string(w->framesWritten) + " files)";
}

void OGFileSetNextDelay(OGFile* w, uint32_t delay10us) {
  if (w && w->state) w->state->nextDelay10us = delay10us;
}

bool OGFileClose(OGFile* w, bool keep) {
  // The handle is freed on every return from here on, including the early one.
  std::unique_ptr<OGFile> owned(w);
  if (!w || !w->state || !w->state->writer) return false;
  // The output is kept only if the caller asks and the run saw no write error, no stop request and
  // at least one frame. In every other case the writer is finished with `false`.
  const bool kept = keep && !w->writeError && !w->state->stopped && w->framesWritten > 0;
  bool ok = w->state->writer->Finish(kept);
  if (kept && !ok && w->state->film && !w->state->film->error().empty())
    Report(w->state->progress, qel::ProgressKind::kError, "Error writing " + w->name + ": " + w->state->film->error() + ".");
  w->state->writer.reset();
  return kept && ok;
}

// Only the film kinds accept sound and quality settings. For any other kind those setters do
// nothing.
bool OGFileTakesSound(const OGFile* w) { return w && w->state && w->state->film; }

void OGFileSetQuality(OGFile* w, int32_t quality) {
  if (OGFileTakesSound(w)) w->state->film->SetQuality(quality);
}

void OGFileSetSound(OGFile* w, FilmSound sound) {
  if (OGFileTakesSound(w)) w->state->film->SetSound(std::move(sound));
}

}  // namespace qel::graphics
