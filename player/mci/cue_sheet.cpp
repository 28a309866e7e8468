/*
 * Reads a cue sheet line by line into its files and tracks. ParseCueSheet splits each line into
 * words and hands FILE, TRACK and INDEX lines to their readers; it ignores lines with any other
 * first word. The readers append to the shared CueSheet and share a flag saying whether the last
 * track has its INDEX 01 yet, so a TRACK line is refused until the track before it has a start.
 * The first fault ends the read with its text and line. A sheet that ends on a track without INDEX
 * 01, or that has no track, fails too.
 */
#include "player/mci/cue_sheet.h"

#include "player/mci/command.h"

namespace zanth {
namespace {

// Both the highest track number accepted and the most tracks one sheet may hold.
constexpr size_t kMostTracks = 99;

// The words of one line; a quoted word keeps its blanks.
std::vector<std::string> LineWords(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (static_cast<signed char>(line[i]) <= 32) {
      ++i;
      continue;
    }
    std::string word;
    // Unlike command strings, a quote here has no doubling, and an unclosed one runs to the end of
    // the line. The ++i after the loop steps past the closing quote, or past the end, which the
    // outer loop's bound handles.
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') word += line[i++];
      ++i;
    } else {
      while (i < line.size() && static_cast<signed char>(line[i]) > 32) word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

bool ReadSmallNumber(std::string_view text, uint64_t& value) {
  // At most six digits keeps the value below a million, so it cannot overflow; signs and any other
  // bytes fail.
  if (text.empty() || text.size() > 6) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

bool ReadMsf(std::string_view text, uint64_t& discFrames) {
  const size_t a = text.find(':');
  // b stays npos when there is no first colon. A third colon is left in the frames text, which
  // then fails as a number.
  const size_t b = a == std::string_view::npos ? a : text.find(':', a + 1);
  if (b == std::string_view::npos) return false;
  uint64_t m = 0, s = 0, f = 0;
  if (!ReadSmallNumber(text.substr(0, a), m) || !ReadSmallNumber(text.substr(a + 1, b - a - 1), s) ||
      !ReadSmallNumber(text.substr(b + 1), f) || s >= 60 || f >= 75)
    return false;
  // For example 03:58:40 gives (3*60+58)*75+40 = 238*75+40 = 17890 disc frames.
  discFrames = (m * 60 + s) * 75 + f;
  return true;
}

// The readers of the lines that matter: each returns what is wrong with its
// line ("" when nothing is); `where` names the line.

std::string ReadFileLine(const std::vector<std::string>& words, const std::string& where, CueSheet& sheet) {
  if (words.size() < 2) return "a FILE line names no file" + where;
  CueSheet::File file;
  file.name = words[1];
  // The type is read from the last word, so FILE "disc.bin" BINARY is raw, while a FILE line with
  // only a name is not.
  file.raw = words.size() >= 3 && MciSameWord(words.back(), "BINARY");
  sheet.files.push_back(std::move(file));
  return {};
}

// `trackHasStart` tells whether the last track has its INDEX 01 yet.
std::string ReadTrackLine(const std::vector<std::string>& words, const std::string& where, CueSheet& sheet,
                          bool& trackHasStart) {
  uint64_t number = 0;
  if (sheet.files.empty()) return "a track comes before any FILE line" + where;
  if (words.size() < 2 || !ReadSmallNumber(words[1], number) || number < 1 || number > kMostTracks)
    return "a TRACK line has no track number from 1 to 99" + where;
  // trackHasStart is only set false after a track is pushed, so back() always has a track here.
  if (!trackHasStart) return "track " + std::to_string(sheet.tracks.back().number) + " has no INDEX 01" + where;
  // Checked after the number, so a 100th TRACK line fails even with a valid number; this text
  // names no line.
  if (sheet.tracks.size() >= kMostTracks) return "it has more than 99 tracks";
  // The track belongs to the latest FILE; its start is filled in by its INDEX 01.
  sheet.tracks.push_back({static_cast<int>(number), sheet.files.size() - 1, 0});
  trackHasStart = false;
  return {};
}

std::string ReadIndexLine(const std::vector<std::string>& words, const std::string& where, CueSheet& sheet,
                          bool& trackHasStart) {
  uint64_t index = 0, at = 0;
  if (sheet.tracks.empty() || words.size() < 3 || !ReadSmallNumber(words[1], index) || !ReadMsf(words[2], at))
    return "an INDEX line is not of the form INDEX nn mm:ss:ff within a track" + where;
  // Other indexes, INDEX 00 among them, are checked for their form and then ignored.
  if (index != 1) return {};
  CueSheet::Track& track = sheet.tracks.back();
  // A FILE line between a TRACK and its INDEX 01 makes the latest file differ from the track's
  // own.
  if (track.file != sheet.files.size() - 1)
    return "track " + std::to_string(track.number) + " starts in another FILE than its own" + where;
  track.startDiscFrames = at;
  // Tracks of one file follow each other.
  if (sheet.tracks.size() > 1) {
    const CueSheet::Track& before = sheet.tracks[sheet.tracks.size() - 2];
    // Only tracks in the same file are compared, since each file's positions count from its own
    // beginning.
    if (before.file == track.file && before.startDiscFrames > at)
      return "track " + std::to_string(track.number) + " starts before the track in front of it" + where;
  }
  trackHasStart = true;
  return {};
}

}  // namespace

platform::ReadResult<CueSheet> ParseCueSheet(std::string_view text) {
  CueSheet sheet;
  // True at the start, so the first TRACK line is not refused for a track before it that does not
  // exist.
  bool trackHasStart = true;
  size_t lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string> words = LineWords(text.substr(start, end - start));
    // end + 1 passes the newline; for a last line without one it goes past text.size() and ends
    // the loop. A carriage return counts as a blank, so CRLF sheets read the same.
    start = end + 1;
    ++lineNumber;
    if (words.empty()) continue;
    // Line numbers count every line, blank ones included.
    const std::string where = " (line " + std::to_string(lineNumber) + ")";
    std::string fault;
    if (MciSameWord(words[0], "FILE")) fault = ReadFileLine(words, where, sheet);
    else if (MciSameWord(words[0], "TRACK")) fault = ReadTrackLine(words, where, sheet, trackHasStart);
    else if (MciSameWord(words[0], "INDEX")) fault = ReadIndexLine(words, where, sheet, trackHasStart);
    if (!fault.empty()) return platform::ReadStatus::Corrupt(std::move(fault));
  }
  // Tested before the empty check because back() needs a track, which a false flag guarantees.
  if (!trackHasStart)
    return platform::ReadStatus::Corrupt("track " + std::to_string(sheet.tracks.back().number) + " has no INDEX 01");
  if (sheet.tracks.empty()) return platform::ReadStatus::Corrupt("it names no track");
  return sheet;
}

}  // namespace zanth
