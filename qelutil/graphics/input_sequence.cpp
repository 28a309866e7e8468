#include "qelutil/graphics/input_sequence.h"

#include <dirent.h>
#include <sys/stat.h>

#include <map>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "platform/paths.h"
#include "qelutil/switches.h"

namespace qelgfx {
namespace {

// Trims every byte of 32 or less, so tabs, the CR of CRLF lists and other control bytes go too.
std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

std::string Unquoted(const std::string& s) {
  std::string t = Trimmed(s);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
  return t;
}

bool EndsWithIgnoringCase(const std::string& s, const char* ext) {
  std::string e(ext);
  return s.size() >= e.size() && platform::EqualsIgnoringCase(s.substr(s.size() - e.size()), e);
}

// A leading slash or backslash, or a drive letter such as "C:", counts as absolute and is never
// joined to a list's folder.
bool IsAbsolute(const std::string& name) {
  return (!name.empty() && (name[0] == '/' || name[0] == '\\')) ||
         (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

// ASCII-only upper-casing, used as the map key that makes the folder lookup ignore case.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A series "pattern*first-last": the run of ? in the pattern takes the number.
bool ExpandSeries(const std::string& spec, const std::string& folder, std::vector<InputEntry>& out,
                  std::string& error) {
  size_t star = spec.rfind('*');
  std::string pattern = spec.substr(0, star), range = spec.substr(star + 1);
  size_t dash = range.find('-');
  char* end = nullptr;
  long first = std::strtol(range.c_str(), &end, 10);
  long last = first;
  bool ok = end != range.c_str();
  if (ok && dash != std::string::npos) {
    const char* lastText = range.c_str() + dash + 1;
    last = std::strtol(lastText, &end, 10);
    ok = end != lastText && *end == 0;
  } else if (ok) {
    ok = *end == 0;
  }
  size_t q = pattern.find('?');
  // Frame numbers are 32-bit; a larger one (strtol saturates) is no series.
  if (!ok || q == std::string::npos || first < 0 || last < first || last > INT32_MAX) {
    error = "the series \"" + spec + "\" is not of the form Name???.ext*first-last";
    return false;
  }
  // The count is last - first + 1, so this rejects more than kMaxSeriesFiles names.
  if (static_cast<unsigned long>(last - first) >= kMaxSeriesFiles) {
    error = "the series \"" + spec + "\" names too many files";
    return false;
  }
  // The folder is mapped once; each file name is matched against one reading
  // of that folder, so a long series costs one listing, not one per file.
  std::string full = !folder.empty() && !IsAbsolute(pattern) ? folder + "/" + pattern : pattern;
  std::string normal = platform::NormalizePath(full);
  size_t slash = normal.find_last_of('/');
  // slash == 0 keeps "/" as the folder for a file in the root.
  std::string dir = slash == std::string::npos ? "" : platform::MapPath(normal.substr(0, slash == 0 ? 1 : slash));
  std::string base = slash == std::string::npos ? normal : normal.substr(slash + 1);
  size_t baseQ = base.find('?');
  if (baseQ == std::string::npos) {
    error = "the series \"" + spec + "\" must number its file names, not its folders";
    return false;
  }
  // The number goes where the file name's own run of ? stands (a ? in a
  // folder name before it is a literal character of that name).
  size_t baseQEnd = baseQ;
  while (baseQEnd < base.size() && base[baseQEnd] == '?') ++baseQEnd;
  const int digits = static_cast<int>(baseQEnd - baseQ);
  std::map<std::string, std::string> listing;  // upper-cased name -> name
  if (DIR* d = ::opendir(dir.empty() ? "." : dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      // Reading stops past four times the series limit, which bounds the map for a huge folder;
      // names not read keep their generated spelling.
      if (listing.size() > 4 * kMaxSeriesFiles) break;
      listing.emplace(Upper(e->d_name), e->d_name);
    }
    ::closedir(d);
  }
  for (long n = first; n <= last; ++n) {
    std::string number = std::to_string(n);
    if (static_cast<int>(number.size()) < digits) number.insert(0, digits - number.size(), '0');
    std::string name = base.substr(0, baseQ) + number + base.substr(baseQ + digits);
    auto found = listing.find(Upper(name));
    // A case-insensitive match takes the file's real spelling; without a match the generated name
    // is used anyway.
    if (found != listing.end()) name = found->second;
    out.push_back({dir.empty() ? name : (dir == "/" ? "/" : dir + "/") + name, -1, -1});
  }
  return true;
}

bool ExpandOne(const std::string& text, const std::string& folder, InputSequence& seq, int depth, std::string& error,
               int32_t first, int32_t last);

bool ExpandList(const std::string& path, InputSequence& seq, int depth, std::string& error) {
  // Depth counts nested lists, and the limit stops a list that names itself from recursing
  // forever.
  if (depth > 4) { error = "lists nest too deep at " + path; return false; }
  std::ifstream in(path, std::ios::binary);
  if (!in) { error = "cannot open the list file " + path; return false; }
  // Names in the list are relative to the list's own folder.
  std::string folder = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
  if (folder.empty() && !path.empty() && path[0] == '/') folder = "/";
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    if (++lineNumber > 1000000) { error = "the list file " + path + " is too long"; return false; }
    std::string t = Trimmed(line);
    // Blank lines and lines starting with ; or # are skipped.
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    int32_t first = -1, last = -1;
    TakeLineSwitches(t, first, last);
    std::string name = Unquoted(t);
    if (name.empty()) continue;
    if (IsSoundFileName(name)) {
      seq.soundFile = platform::MapPath(!IsAbsolute(name) && !folder.empty() ? folder + "/" + name : name);
      continue;
    }
    std::string lineError;
    if (!ExpandOne(name, folder, seq, depth + 1, lineError, first, last)) {
      // Nested lists add their own path and line to the front, so the message names each list
      // level.
      error = path + " line " + std::to_string(lineNumber) + ": " + lineError;
      return false;
    }
  }
  return true;
}

bool ExpandOne(const std::string& text, const std::string& folder, InputSequence& seq, int depth, std::string& error,
               int32_t first, int32_t last) {
  if (text.find('*') != std::string::npos) {
    size_t before = seq.entries.size();
    if (!ExpandSeries(text, folder, seq.entries, error)) return false;
    // A series' /S and /E count frames across the whole series.
    if (first > 0 || last > 0) {
      std::vector<InputEntry> picked;
      for (size_t i = before; i < seq.entries.size(); ++i) {
        // Positions are 1-based within this series: with /S3 /E5 a ten-file series keeps its 3rd
        // to 5th files. A value of -1 or 0 leaves that end open.
        int32_t number = static_cast<int32_t>(i - before) + 1;
        if ((first <= 0 || number >= first) && (last <= 0 || number <= last)) picked.push_back(seq.entries[i]);
      }
      // The picked files replace this series' entries in place, leaving earlier entries untouched.
      seq.entries.resize(before);
      seq.entries.insert(seq.entries.end(), picked.begin(), picked.end());
    }
    return true;
  }
  std::string name = !IsAbsolute(text) && !folder.empty() ? folder + "/" + text : text;
  std::string path = platform::MapPath(name);
  if (EndsWithIgnoringCase(path, ".lst")) return ExpandList(path, seq, depth, error);
  seq.entries.push_back({path, first, last});
  return true;
}

}  // namespace

bool IsSoundFileName(const std::string& name) {
  static const char* const kSound[] = {".wav", ".aif", ".aiff", ".au", ".snd", ".voc", ".flac", ".ogg", ".opus", ".mp3"};
  for (const char* ext : kSound)
    if (EndsWithIgnoringCase(name, ext)) return true;
  return false;
}

void TakeLineSwitches(std::string& line, int32_t& first, int32_t& last) {
  first = qel::GetSwitchNum(line, 'S', first);
  last = qel::GetSwitchNum(line, 'E', last);
  line = Trimmed(line);
}

bool ExpandInput(const std::string& name, InputSequence& out, std::string& error) {
  // Resets `out` first so nothing from an earlier call remains.
  out = InputSequence{};
  std::string text = Unquoted(name);
  if (text.empty()) { error = "no input file was named"; return false; }
  if (text.find('*') != std::string::npos) {
    out.kind = InputSequence::Kind::kSeries;
    out.resolvedName = platform::NormalizePath(text);
    // A top-level series gets no folder, so its pattern is used as given.
    return ExpandSeries(text, "", out.entries, error);
  }
  std::string path = platform::MapPath(text);
  out.resolvedName = path;
  if (EndsWithIgnoringCase(path, ".lst")) {
    out.kind = InputSequence::Kind::kList;
    if (!ExpandList(path, out, 0, error)) return false;
    // An empty list is an error only at the top level; a nested empty list simply adds nothing.
    if (out.entries.empty()) { error = "the list file " + path + " names no pictures"; return false; }
    return true;
  }
  // -1, -1 marks an entry with no frame range of its own.
  out.entries.push_back({path, -1, -1});
  return true;
}

}  // namespace qelgfx
