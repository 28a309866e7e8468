/*
 * Converts sample-frame positions to and from the text of each time format, working only from its
 * arguments. Reading goes through ReadNumber and ReadFields, which accept only digits and colons,
 * then scales by the MciTimeBase's sample rate, bytes per frame or track starts; writing goes
 * through Plain and Msf. A tmsf position finds its track with MciTrackAt and writes the offset
 * from that track's start. Every scaling truncates, so text read back may differ slightly from the
 * frame that was written.
 */
#include "player/mci/time_format.h"

#include <cstdio>

namespace zanth {
namespace {

constexpr uint64_t kDiscFramesPerSecond = 75;
// Numbers in positions are cut at nine digits, so that no arithmetic below
// can overflow (frames of a day at any rate fit easily).
constexpr size_t kMaxDigits = 9;

// Accepts one to nine decimal digits and nothing else (no sign, no blanks), so the largest value,
// 999999999, times any uint32_t rate still fits in 64 bits.
bool ReadNumber(std::string_view text, uint64_t& value) {
  if (text.empty() || text.size() > kMaxDigits) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// Splits "a:b:c" into at most `most` numbers; false for anything else.
bool ReadFields(std::string_view text, size_t most, std::vector<uint64_t>& fields) {
  fields.clear();
  size_t start = 0;
  for (;;) {
    const size_t colon = text.find(':', start);
    uint64_t value = 0;
    // An empty field, as in "1::2" or after a trailing colon, fails here, so every field needs at
    // least one digit.
    if (!ReadNumber(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start),
                    value))
      return false;
    fields.push_back(value);
    // The count is checked after the push: with `most` 3, "1:2:3:4" fails on its fourth field.
    if (fields.size() > most) return false;
    if (colon == std::string_view::npos) return true;
    start = colon + 1;
  }
}

// The part of a second left over becomes disc frames, truncated: 66150 frames at 44100 Hz give 1 s
// and 22050*75/44100 = 37.5, written "00:01:37".
std::string Msf(uint64_t frames, uint32_t rate) {
  const uint64_t seconds = frames / rate;
  const uint64_t discFrames = (frames % rate) * kDiscFramesPerSecond / rate;
  char text[48];
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60), static_cast<unsigned long long>(discFrames));
  return text;
}

// The inverse of Msf, with no range check on the fields ("0:90:0" is 90 s); 37 disc frames at
// 44100 Hz give 37*44100/75 = 21756 frames, not the 22050 that Msf started from.
uint64_t FromMsf(uint64_t minutes, uint64_t seconds, uint64_t discFrames, uint32_t rate) {
  return (minutes * 60 + seconds) * rate + discFrames * rate / kDiscFramesPerSecond;
}

std::string Plain(uint64_t frames, MciTimeFormat format, const MciTimeBase& base) {
  switch (format) {
    case MciTimeFormat::kMilliseconds: return std::to_string(frames * 1000 / base.sampleRate);
    case MciTimeFormat::kSamples: return std::to_string(frames);
    case MciTimeFormat::kBytes: return std::to_string(frames * base.bytesPerFrame);
    case MciTimeFormat::kFrames: return std::to_string(frames * kDiscFramesPerSecond / base.sampleRate);
    default: return Msf(frames, base.sampleRate);
  }
}

}  // namespace

std::string_view MciTimeFormatName(MciTimeFormat format) {
  switch (format) {
    case MciTimeFormat::kMilliseconds: return "milliseconds";
    case MciTimeFormat::kSamples: return "samples";
    case MciTimeFormat::kBytes: return "bytes";
    case MciTimeFormat::kFrames: return "frames";
    case MciTimeFormat::kMsf: return "msf";
    case MciTimeFormat::kTmsf: return "tmsf";
  }
  return "milliseconds";
}

bool ParseMciTimeFormat(std::string_view word, MciTimeFormat& format) {
  std::string lower(word);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "milliseconds" || lower == "ms") format = MciTimeFormat::kMilliseconds;
  else if (lower == "samples") format = MciTimeFormat::kSamples;
  else if (lower == "bytes") format = MciTimeFormat::kBytes;
  else if (lower == "frames") format = MciTimeFormat::kFrames;
  else if (lower == "msf") format = MciTimeFormat::kMsf;
  else if (lower == "tmsf") format = MciTimeFormat::kTmsf;
  else return false;
  return true;
}

// Assumes ascending starts and keeps the last one at or below `frame`: with starts {0, 1000,
// 5000}, frame 4999 is track 2, and an empty list gives track 1.
int MciTrackAt(const MciTimeBase& base, uint64_t frame) {
  int track = 1;
  for (size_t i = 1; i < base.trackStarts.size(); ++i)
    if (frame >= base.trackStarts[i]) track = static_cast<int>(i) + 1;
  return track;
}

// A track out of range gives 0; the last track runs to base.length, and an end at or before the
// start gives 0.
uint64_t MciTrackLength(const MciTimeBase& base, int track) {
  if (track < 1 || static_cast<size_t>(track) > base.trackStarts.size()) return 0;
  const uint64_t start = base.trackStarts[static_cast<size_t>(track) - 1];
  const uint64_t end =
      static_cast<size_t>(track) < base.trackStarts.size() ? base.trackStarts[static_cast<size_t>(track)] : base.length;
  return end > start ? end - start : 0;
}

std::string FormatMciPosition(uint64_t frame, MciTimeFormat format, const MciTimeBase& base) {
  if (format != MciTimeFormat::kTmsf) return Plain(frame, format, base);
  const int track = MciTrackAt(base, frame);
  char head[16];
  std::snprintf(head, sizeof head, "%02d:", track);
  // With starts {0, 441000} at 44100 Hz, frame 485100 is in track 2, 44100 frames from its start,
  // and is written "02:00:01:00".
  return head + Msf(frame - base.trackStarts[static_cast<size_t>(track) - 1], base.sampleRate);
}

std::string FormatMciLength(uint64_t frames, MciTimeFormat format, const MciTimeBase& base) {
  return Plain(frames, format == MciTimeFormat::kTmsf ? MciTimeFormat::kMsf : format, base);
}

platform::ReadResult<uint64_t> ParseMciPosition(std::string_view text, MciTimeFormat format,
                                                const MciTimeBase& base) {
  std::vector<uint64_t> f;
  const std::string shown(text.substr(0, 64));
  switch (format) {
    case MciTimeFormat::kMilliseconds:
    case MciTimeFormat::kSamples:
    case MciTimeFormat::kBytes:
    case MciTimeFormat::kFrames: {
      uint64_t value = 0;
      if (!ReadNumber(text, value))
        return platform::ReadStatus::Corrupt("'" + shown + "' is not a position in " +
                                             std::string(MciTimeFormatName(format)) + ".");
      if (format == MciTimeFormat::kMilliseconds) return value * base.sampleRate / 1000;
      if (format == MciTimeFormat::kSamples) return value;
      // A partial frame is dropped, and a bytesPerFrame of 0 counts as 1, so there is no division
      // by zero.
      if (format == MciTimeFormat::kBytes) return value / (base.bytesPerFrame ? base.bytesPerFrame : 1);
      return value * base.sampleRate / kDiscFramesPerSecond;
    }
    case MciTimeFormat::kMsf:
      if (!ReadFields(text, 3, f))
        return platform::ReadStatus::Corrupt("'" + shown + "' is not a position in msf (mm:ss:ff).");
      f.resize(3, 0);
      return FromMsf(f[0], f[1], f[2], base.sampleRate);
    case MciTimeFormat::kTmsf:
      if (!ReadFields(text, 4, f))
        return platform::ReadStatus::Corrupt("'" + shown + "' is not a position in tmsf (tt:mm:ss:ff).");
      f.resize(4, 0);
      // Track numbers run from 1 to the count of starts; the remaining fields then add the time
      // from that track's start.
      if (f[0] < 1 || f[0] > base.trackStarts.size())
        return platform::ReadStatus::Corrupt("There is no track " + std::to_string(f[0]) + " (the media has " +
                                             std::to_string(base.trackStarts.size()) + ").");
      return base.trackStarts[f[0] - 1] + FromMsf(f[1], f[2], f[3], base.sampleRate);
  }
  return platform::ReadStatus::Unsupported("");
}

}  // namespace zanth
