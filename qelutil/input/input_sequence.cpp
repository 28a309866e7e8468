#include "qelutil/input/input_sequence.h"

#include <algorithm>
#include <map>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>

#include "platform/files.h"
#include "platform/paths.h"
#include "qelutil/input/input_limits.h"
#include "qelutil/switches.h"

namespace qel::input {
namespace {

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

bool IsAbsolute(const std::string& name) {
  return (!name.empty() && (name[0] == '/' || name[0] == '\\')) ||
         (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The next line of `file` without its "\n"; false when nothing is left (a
// last line without "\n" still counts).
bool ReadLine(std::FILE* file, std::string& line) {
  line.clear();
  for (int c = std::getc(file); c != EOF; c = std::getc(file)) {
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
  return !line.empty();
}

// What one expansion has spent so far. A few bytes of list may name lists
// that name lists, and series of a hundred thousand files: every name, list
// line and list file counts against a limit, so expansion stops as soon as
// the input asks for more than any tool could read, long before memory or
// time run out.
constexpr size_t kMaxListLines = 1000000;    // list lines read, all lists together
constexpr size_t kMaxListFiles = 1000;       // list files opened (the same list counts each time)
constexpr size_t kMaxNameBytes = 64u << 20;  // bytes of the expanded names

struct Expansion {
  explicit Expansion(InputSequence& out) : seq(out) {}
  InputSequence& seq;
  size_t listLines = 0;
  size_t listFiles = 0;
  size_t nameBytes = 0;
  // Each folder a series reads is listed once per expansion (upper-cased name
  // -> name), however many lines name series in it.
  std::map<std::string, std::map<std::string, std::string>> listings;
  // Each name is mapped to its native path once: mapping reads folders, and
  // lists that name each other repeat the same names many thousand times.
  std::map<std::string, std::string> mapped;
};

const std::string& Mapped(Expansion& x, const std::string& name) {
  auto [it, added] = x.mapped.try_emplace(name);
  if (added) it->second = platform::MapPath(name);
  return it->second;
}

// Adds one name; false with `error` once the names pass what a tool may read.
bool AddEntry(Expansion& x, InputEntry entry, std::string& error) {
  if (x.seq.entries.size() >= kMaxFrames) {
    error = "the input names more than " + std::to_string(kMaxFrames) + " files";
    return false;
  }
  x.nameBytes += entry.path.size();
  if (x.nameBytes > kMaxNameBytes) {
    error = "the input's file names are too long altogether";
    return false;
  }
  x.seq.entries.push_back(std::move(entry));
  return true;
}

const std::map<std::string, std::string>& FolderListing(Expansion& x, const std::string& dir) {
  auto [it, added] = x.listings.try_emplace(dir);
  if (added) {
    std::map<std::string, std::string>& names = it->second;
    platform::VisitFolder(dir.empty() ? "." : dir, [&names](const char* name) {
      if (names.size() > 4 * kMaxSeriesFiles) return false;
      names.emplace(Upper(name), name);
      return true;
    });
  }
  return it->second;
}

// A series "pattern*first-last": the run of ? in the pattern takes the number.
// `pickFirst` and `pickLast` (counted from 1 across the series, 0 or below:
// no limit) choose part of it; only the chosen files are named.
bool ExpandSeries(Expansion& x, const std::string& spec, const std::string& folder, int32_t pickFirst,
                  int32_t pickLast, std::string& error) {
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
  if (static_cast<unsigned long>(last - first) >= kMaxSeriesFiles) {
    error = "the series \"" + spec + "\" names too many files";
    return false;
  }
  // The folder is mapped once; each file name is matched against one reading
  // of that folder, so a long series costs one listing, not one per file.
  std::string full = !folder.empty() && !IsAbsolute(pattern) ? folder + "/" + pattern : pattern;
  std::string normal = platform::NormalizePath(full);
  size_t slash = normal.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : Mapped(x, normal.substr(0, slash == 0 ? 1 : slash));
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
  // Both ranges are below 2^31, so these sums stay inside a long.
  if (pickFirst > 0) first += pickFirst - 1;
  if (pickLast > 0) last = std::min(last, first - (pickFirst > 0 ? pickFirst - 1 : 0) + pickLast - 1);
  if (first > last) return true;
  const auto& listing = FolderListing(x, dir);
  for (long n = first; n <= last; ++n) {
    std::string number = std::to_string(n);
    if (static_cast<int>(number.size()) < digits) number.insert(0, digits - number.size(), '0');
    std::string name = base.substr(0, baseQ) + number + base.substr(baseQ + digits);
    auto found = listing.find(Upper(name));
    if (found != listing.end()) name = found->second;
    if (!AddEntry(x, {dir.empty() ? name : (dir == "/" ? "/" : dir + "/") + name, -1, -1}, error)) return false;
  }
  return true;
}

bool ExpandOne(Expansion& x, const std::string& text, const std::string& folder, int depth, std::string& error,
               int32_t first, int32_t last);

bool ExpandList(Expansion& x, const std::string& path, int depth, std::string& error) {
  if (depth > 4) { error = "lists nest too deep at " + path; return false; }
  if (++x.listFiles > kMaxListFiles) {
    error = "the input opens more than " + std::to_string(kMaxListFiles) + " list files";
    return false;
  }
  const platform::StreamPtr in = platform::OpenRegularStream(path);
  if (!in) {
    error = "cannot open the list file " + path + " (" + std::strerror(errno) + ")";
    return false;
  }
  std::string folder = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
  if (folder.empty() && !path.empty() && path[0] == '/') folder = "/";
  std::string line;
  int lineNumber = 0;
  while (ReadLine(in.get(), line)) {
    ++lineNumber;
    std::string lineError;
    if (++x.listLines > kMaxListLines) {
      lineError = "the lists hold more than " + std::to_string(kMaxListLines) + " lines";
    } else {
      std::string t = Trimmed(line);
      if (t.empty() || t[0] == ';' || t[0] == '#') continue;
      int32_t first = -1, last = -1;
      TakeLineSwitches(t, first, last);
      std::string name = Unquoted(t);
      if (name.empty()) continue;
      if (IsSoundFileName(name)) {
        x.seq.soundFile = Mapped(x, !IsAbsolute(name) && !folder.empty() ? folder + "/" + name : name);
        continue;
      }
      if (ExpandOne(x, name, folder, depth + 1, lineError, first, last)) continue;
    }
    error = path + " line " + std::to_string(lineNumber) + ": " + lineError;
    return false;
  }
  return true;
}

bool ExpandOne(Expansion& x, const std::string& text, const std::string& folder, int depth, std::string& error,
               int32_t first, int32_t last) {
  // A series' /S and /E count frames across the whole series.
  if (text.find('*') != std::string::npos) return ExpandSeries(x, text, folder, first, last, error);
  std::string name = !IsAbsolute(text) && !folder.empty() ? folder + "/" + text : text;
  const std::string path = Mapped(x, name);
  if (EndsWithIgnoringCase(path, ".lst")) return ExpandList(x, path, depth, error);
  return AddEntry(x, {path, first, last}, error);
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
  out = InputSequence{};
  std::string text = Unquoted(name);
  if (text.empty()) { error = "no input file was named"; return false; }
  if (text.find('*') != std::string::npos) {
    out.kind = InputSequence::Kind::kSeries;
    out.resolvedName = platform::NormalizePath(text);
    Expansion x{out};
    return ExpandSeries(x, text, "", -1, -1, error);
  }
  std::string path = platform::MapPath(text);
  out.resolvedName = path;
  if (EndsWithIgnoringCase(path, ".lst")) {
    out.kind = InputSequence::Kind::kList;
    Expansion x{out};
    if (!ExpandList(x, path, 0, error)) return false;
    if (out.entries.empty()) { error = "the list file " + path + " names no pictures"; return false; }
    return true;
  }
  out.entries.push_back({path, -1, -1});
  return true;
}

}  // namespace qel::input
