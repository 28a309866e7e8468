// The report and its JSON form.

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "tools/zthinfo/zthinfo.h"

namespace zthinfo {
namespace {

// Formats into a 1024-byte stack buffer first; when vsnprintf reports that the text needed n bytes
// or more, it formats again into a heap string of n + 1 bytes. A negative result from vsnprintf
// appends nothing.
__attribute__((format(printf, 2, 3))) void Append(std::string& out, const char* format, ...) {
  char piece[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof piece) {
    out.append(piece, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');  // a long name
  // The first vsnprintf used up the argument list, so it must be started again before the second
  // pass.
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  // Drops the terminating NUL that vsnprintf wrote into the last byte, so only the n characters
  // are appended.
  big.pop_back();
  out += big;
}

// The derived timing and size figures; every division is guarded, so a file
// without frames or timing shows 0 rather than failing.
struct Rates {
  uint64_t tenthsFps = 0;       // frames per second times 10
  uint64_t msPerFrame = 0;      // and its first decimal
  uint64_t msPerFrameTenth = 0;
  uint64_t averageDataRate = 0;
  uint64_t averageFrameSize = 0;
};

// Example at 15/1 frames per second: tenthsFps = 150, msPerFrame = 10000 / 150 = 66, and the tenth
// is (100000 / 150) % 10 = 666 % 10 = 6, shown as 66.6. With fileSize 300000 and 150 frames,
// averageDataRate = 300000 * 15 / (1 * 150) = 30000 bytes per second and averageFrameSize = 2000.
Rates RatesOf(const GraphicsFacts& g) {
  Rates r;
  // Truncates rather than rounds: 30000/1001 gives 299, which prints as 29.9.
  if (g.rateDenominator != 0) r.tenthsFps = uint64_t{g.rateNumerator} * 10 / g.rateDenominator;
  if (r.tenthsFps != 0) {
    r.msPerFrame = 10000 / r.tenthsFps;
    r.msPerFrameTenth = (100000 / r.tenthsFps) % 10;
  }
  // A negative frame count is treated as 0, so both averages stay 0.
  const uint64_t frames = g.frames > 0 ? static_cast<uint64_t>(g.frames) : 0;
  if (frames != 0 && g.rateDenominator != 0)
    r.averageDataRate = g.fileSize * g.rateNumerator / (uint64_t{g.rateDenominator} * frames);
  if (frames != 0) r.averageFrameSize = g.fileSize / frames;
  return r;
}

// YesNo is used for the Zanther header flags and yesno for the lowercase attribute line.
const char* YesNo(bool v) { return v ? "Yes" : "No"; }
const char* yesno(bool v) { return v ? "yes" : "no"; }

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (u < 0x20) Append(out, "\\u%04x", u);
    else out += c;
  }
  return out + "\"";
}

const char* JsonBool(bool v) { return v ? "true" : "false"; }

}  // namespace

// Sections come in a fixed order: title, graphics, sound, film, problem, file-system entry. Each
// later line starts with CR LF and four blanks, and no line end follows the last one. The sound
// kind is appended to the title line after any graphics kind.
std::string FormatReport(const FileFacts& f) {
  std::string r;
  Append(r, "  Information on %s", f.name.c_str());
  if (f.graphicsKind) Append(r, " (%s file):", f.graphicsKind->c_str());
  if (f.graphics) {
    const GraphicsFacts& g = *f.graphics;
    const Rates rates = RatesOf(g);
    Append(r,
           "\r\n    Width: %" PRId64 "\r\n    Height: %" PRId64 "\r\n    Frames: %" PRId64 "\r\n    Color depth: %" PRId64
           "\r\n    Frames per second: %" PRIu64 ".%" PRIu64 "\r\n    Milliseconds per frame: %" PRIu64 ".%" PRIu64
           "\r\n    Total size: %" PRIu64 "\r\n    Average data rate: %" PRIu64 "\r\n    Average frame size: %" PRIu64,
           g.width, g.height, g.frames, g.depth, rates.tenthsFps / 10, rates.tenthsFps % 10, rates.msPerFrame,
           rates.msPerFrameTenth, g.fileSize, rates.averageDataRate, rates.averageFrameSize);
    if (g.zanther) {
      Append(r,
             "\r\n    Largest frame size: %u\r\n    Highest one second data rate: %u"
             "\r\n    Highest one second data rate start frame: %u",
             g.largestFrame, g.peakSecondBytes, g.peakSecondFrame);
      // Header flag bits 1, 2 and 4 are read as ring frame, Y-interlaced and Y-doubled.
      Append(r, "\r\n    Ring frame: %s\r\n    Y-interlaced: %s\r\n    Y-doubled: %s", YesNo(g.headerFlags & 1),
             YesNo(g.headerFlags & 2), YesNo(g.headerFlags & 4));
      for (const TrackFacts& t : g.tracks)
        Append(r, "\r\n    Track %i: %u KHz, %i bit, %s sound data%s.", t.slot, t.rateHz, t.bits,
               t.stereo ? "Stereo" : "Mono", t.quorAudio ? " (Quor Audio)" : "");
    }
  }
  if (f.sound) {
    Append(r, " (%s file):", f.sound->kindName.c_str());
    Append(r, "\r\n    %u KHz, %u bit, %s sound data.", f.sound->rate, f.sound->bits,
           f.sound->channels == 2 ? "Stereo" : "Mono");
  }
  if (f.film) {
    const qel::media::AvFileFacts& m = *f.film;
    Append(r, "\r\n    Container: %s", m.container.c_str());
    // A duration of 0 or less is left out of the report.
    if (m.durationSeconds > 0) Append(r, "\r\n    Duration: %.3f seconds", m.durationSeconds);
    for (size_t i = 0; i < m.streams.size(); ++i) {
      const qel::media::AvStreamFacts& st = m.streams[i];
      Append(r, "\r\n    Stream %zu: %s %s", i + 1, st.type.c_str(), st.codec.c_str());
      // Only streams typed "video" or "audio" get extra fields; any other type shows its type and
      // codec alone.
      if (st.type == "video") Append(r, ", %ix%i, %.3f frames per second", st.width, st.height, st.frameRate);
      if (st.type == "audio") Append(r, ", %i Hz, %i channel%s", st.sampleRate, st.channels, st.channels == 1 ? "" : "s");
    }
  }
  if (!f.problem.empty()) Append(r, "\r\n    %s", f.problem.c_str());
  if (f.entry) {
    const EntryFacts& e = *f.entry;
    // With a picture report the size line is skipped, since Total size already gave the file size.
    if (!f.graphics) {
      if (e.directory) r += "\r\n    This is a directory.";
      else Append(r, "\r\n    Size: %" PRIu64, e.size);
    }
    std::tm t{};
    localtime_r(&e.modified, &t);
    // Hour 0 shows as 12 am, 12 as 12 pm and 13 as 1 pm.
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    Append(r, "\r\n    Last modified on %i/%i/%02i at %i:%02i %s", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, hour12,
           t.tm_min, t.tm_hour < 12 ? "am" : "pm");
    Append(r, "\r\n    Attributes: archive-%s  read only-%s  hidden-%s  system-%s", yesno(e.archive),
           yesno(e.readOnly), yesno(e.hidden), yesno(e.system));
  }
  return r;
}

namespace {

// The "zanther" object is written after "graphics" has been closed, so it sits beside "graphics"
// in the top-level object, not inside it. framesPerSecond and millisecondsPerFrame are built from
// two integers, giving numbers such as 15.0.
void AppendJsonGraphics(std::string& j, const GraphicsFacts& g) {
  const Rates rates = RatesOf(g);
  Append(j,
         ",\"graphics\":{\"kindNumber\":%u,\"width\":%" PRId64 ",\"height\":%" PRId64 ",\"frames\":%" PRId64
         ",\"colorDepth\":%" PRId64 ",\"rateNumerator\":%u,\"rateDenominator\":%u,\"framesPerSecond\":%" PRIu64
         ".%" PRIu64 ",\"millisecondsPerFrame\":%" PRIu64 ".%" PRIu64 ",\"totalSize\":%" PRIu64
         ",\"averageDataRate\":%" PRIu64 ",\"averageFrameSize\":%" PRIu64 "}",
         g.kind, g.width, g.height, g.frames, g.depth, g.rateNumerator, g.rateDenominator, rates.tenthsFps / 10,
         rates.tenthsFps % 10, rates.msPerFrame, rates.msPerFrameTenth, g.fileSize, rates.averageDataRate,
         rates.averageFrameSize);
  // restartPoints appears only in the JSON form, not in the text report.
  if (!g.zanther) return;
  Append(j,
         ",\"zanther\":{\"largestFrameSize\":%u,\"peakOneSecondDataRate\":%u,\"peakOneSecondStartFrame\":%u,"
         "\"ringFrame\":%s,\"yInterlaced\":%s,\"yDoubled\":%s,\"restartPoints\":%u,\"tracks\":[",
         g.largestFrame, g.peakSecondBytes, g.peakSecondFrame, JsonBool(g.headerFlags & 1), JsonBool(g.headerFlags & 2),
         JsonBool(g.headerFlags & 4), g.restartPoints);
  for (size_t i = 0; i < g.tracks.size(); ++i) {
    const TrackFacts& t = g.tracks[i];
    // Every element after the first is preceded by a comma. channels is 2 for stereo and 1
    // otherwise.
    Append(j, "%s{\"track\":%i,\"rate\":%u,\"bits\":%i,\"channels\":%i,\"quorAudio\":%s}", i ? "," : "", t.slot,
           t.rateHz, t.bits, t.stereo ? 2 : 1, JsonBool(t.quorAudio));
  }
  j += "]}";
}

void AppendJsonFilm(std::string& j, const qel::media::AvFileFacts& m) {
  // Unlike the text report, durationSeconds is always written here, even when it is 0.
  Append(j, ",\"film\":{\"container\":%s,\"durationSeconds\":%.3f,\"streams\":[", JsonString(m.container).c_str(),
         m.durationSeconds);
  for (size_t i = 0; i < m.streams.size(); ++i) {
    const qel::media::AvStreamFacts& st = m.streams[i];
    Append(j, "%s{\"type\":%s,\"codec\":%s", i ? "," : "", JsonString(st.type).c_str(), JsonString(st.codec).c_str());
    if (st.type == "video")
      Append(j, ",\"width\":%i,\"height\":%i,\"frameRate\":%.3f", st.width, st.height, st.frameRate);
    if (st.type == "audio") Append(j, ",\"sampleRate\":%i,\"channels\":%i", st.sampleRate, st.channels);
    j += "}";
  }
  j += "]}";
}

void AppendJsonEntry(std::string& j, const EntryFacts& e) {
  std::tm t{};
  localtime_r(&e.modified, &t);
  char when[64];
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S%z", &t);
  std::string stamp(when);
  // A stamp of five characters or fewer gets no colon inserted.
  if (stamp.size() > 5) stamp.insert(stamp.size() - 2, ":");  // +0100 -> +01:00
  Append(j,
         ",\"directory\":%s,\"size\":%" PRIu64 ",\"lastModified\":%s,\"attributes\":{\"archive\":%s,\"readOnly\":%s,"
         "\"hidden\":%s,\"system\":%s}",
         JsonBool(e.directory), e.size, JsonString(stamp).c_str(), JsonBool(e.archive), JsonBool(e.readOnly),
         JsonBool(e.hidden), JsonBool(e.system));
}

}  // namespace

// name and resolvedName are always present. Each optional section is left out entirely when its
// fact is absent, and the object ends without a line feed.
std::string FormatJson(const FileFacts& f) {
  std::string j = "{\"name\":" + JsonString(f.name) + ",\"resolvedName\":" + JsonString(f.resolvedName);
  if (f.graphicsKind) j += ",\"graphicsKind\":" + JsonString(*f.graphicsKind);
  if (f.graphics) AppendJsonGraphics(j, *f.graphics);
  if (f.sound)
    Append(j, ",\"sound\":{\"kind\":%s,\"rate\":%u,\"bits\":%u,\"channels\":%u}", JsonString(f.sound->kindName).c_str(),
           f.sound->rate, f.sound->bits, f.sound->channels);
  if (f.film) AppendJsonFilm(j, *f.film);
  if (!f.problem.empty()) j += ",\"problem\":" + JsonString(f.problem);
  if (f.entry) AppendJsonEntry(j, *f.entry);
  return j + "}";
}

}  // namespace zthinfo
