/*
 * Holds one search at a time in a function-local static: BeginFileSearch lists the pattern's
 * folder, keeps the wildcard matches whose attributes are nonzero and sorts them, and
 * NextFoundFile hands them out in order, clearing the search once they run out.
 */
#include "player/file_search.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "player/file_paths.h"
#include "player/interpreter.h"
#include "player/text.h"
#include "player/title_view.h"
#include "player/wildcard.h"

namespace zanth {
namespace {

struct Search {
  std::vector<FoundFile> matches;
  size_t next = 0;
};

Search& TheSearch() {
  static Search search;
  return search;
}

// The names in a folder (of the view, for a confined title).
bool ListFolder(const std::string& folder, std::vector<std::string>& names) {
  if (Interp().view.Confined()) return Interp().view.Files().List(folder, names);
  return platform::ListFolder(folder, names);
}

// Uppercased bytes decide first, then the shorter name; names equal apart from case fall back to
// plain byte order, so "A" comes before "a".
bool LessIgnoringCase(const FoundFile& a, const FoundFile& b) {
  const size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(UpperChar(a.name[i]));
    const auto cb = static_cast<unsigned char>(UpperChar(b.name[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

}  // namespace

uint32_t FileAttributesOf(const std::string& path) {
  const std::optional<platform::FileStatus> st = StatPath(path);
  if (!st) return 0;
  uint32_t attributes = 0;
  if ((st->permissions & platform::kWritePermissions) == 0) attributes |= kAttribReadOnly;
  std::string_view name(path);
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  name = name.substr(name.rfind('/') + 1);
  if (!name.empty() && name.front() == '.' && name != "." && name != "..") attributes |= kAttribHidden;
  // Every existing entry gets the directory or the archive bit, so 0 can only mean the status
  // failed.
  attributes |= st->kind == platform::FileKind::kFolder ? kAttribDirectory : kAttribArchive;
  return attributes;
}

bool BeginFileSearch(const std::string& absolutePattern) {
  Search& search = TheSearch();
  search = Search{};
  const size_t slash = absolutePattern.rfind('/');
  // Without a slash the folder is "./"; otherwise it keeps its trailing slash, so each path is a
  // plain join of folder and name.
  const std::string folder = slash == std::string::npos ? "./" : absolutePattern.substr(0, slash + 1);
  const std::string pattern = slash == std::string::npos ? absolutePattern : absolutePattern.substr(slash + 1);
  if (pattern.empty()) return false;

  std::vector<std::string> names;
  if (!ListFolder(folder, names)) return false;
  for (std::string& name : names) {
    if (!WildcardMatch(pattern, name)) continue;
    FoundFile found;
    found.name = std::move(name);
    found.path = folder + found.name;
    found.attributes = FileAttributesOf(found.path);
    if (found.attributes == 0) continue;  // vanished, or a link to nothing
    search.matches.push_back(std::move(found));
  }
  std::sort(search.matches.begin(), search.matches.end(), LessIgnoringCase);
  return !search.matches.empty();
}

bool NextFoundFile(FoundFile& out) {
  Search& search = TheSearch();
  if (search.next >= search.matches.size()) {
    EndFileSearch();
    return false;
  }
  // Each match is moved out and the index advances, so no entry is handed out twice.
  out = std::move(search.matches[search.next++]);
  return true;
}

void EndFileSearch() { TheSearch() = Search{}; }

}  // namespace zanth
