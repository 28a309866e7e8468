/*
 * Turns script file names into absolute native paths and splits paths into pieces; existence and
 * folder questions go to the platform or, for a confined title, to its view. FullPath resolves "."
 * and ".." by text alone, without asking the disk.
 */
#include "player/file_paths.h"

#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "player/interpreter.h"
#include "player/text.h"
#include "player/title_view.h"

namespace zanth {
namespace {

std::string CurrentFolder() {
  std::string folder = platform::CurrentFolder();
  // The root stands in for an empty current folder, so base.back() below always has a character.
  return folder.empty() ? "/" : folder;
}

}  // namespace

std::optional<platform::FileStatus> StatPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (Interp().view.Confined()) return Interp().view.Files().Stat(path);
  return platform::StatusOf(path);
}

bool IsFolder(const std::string& path) {
  const std::optional<platform::FileStatus> st = StatPath(path);
  return st && st->kind == platform::FileKind::kFolder;
}

bool PathExists(const std::string& path) {
  if (path.empty()) return false;
  if (Interp().view.Confined()) return !Interp().view.ResolvePath(path, PathUse::kRead).empty();
  return platform::LinkStatusOf(path).has_value();
}

std::string FullPath(std::string_view name) {
  if (Interp().view.Confined()) return Interp().view.FullPath(name);
  std::string mapped = platform::MapPath(name);
  if (mapped.empty() || mapped.front() != '/') {
    std::string base = CurrentFolder();
    if (!mapped.empty()) {
      if (base.back() != '/') base += '/';
      base += mapped;
    }
    mapped = std::move(base);
  }
  const bool trailingSlash = mapped.size() > 1 && mapped.back() == '/';

  std::vector<std::string_view> parts;
  std::string_view rest(mapped);
  size_t pos = 0;
  // The loop runs once past the last slash to take the final component; empty parts from doubled
  // or trailing slashes are skipped. Example: "/a//b/../c/" gives parts a and c, then "/a/c/".
  while (pos <= rest.size()) {
    size_t slash = rest.find('/', pos);
    if (slash == std::string_view::npos) slash = rest.size();
    std::string_view part = rest.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string full;
  for (std::string_view part : parts) {
    full += '/';
    full += part;
  }
  // With no parts left (the root, or ".." past it) the result is "/".
  if (full.empty() || trailingSlash) full += '/';
  return full;
}

PathPieces SplitPath(std::string_view path) {
  PathPieces pieces;
  // Both separators count, as the path is split as written; only the part after the last one is
  // searched for a dot, so C:\d.x\a.b.txt gives name "a.b" and extension ".txt".
  const size_t slash = path.find_last_of("/\\");
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  pieces.directory = std::string(path.substr(0, nameStart));
  std::string_view file = path.substr(nameStart);
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) {
    pieces.name = std::string(file);
  } else {
    pieces.name = std::string(file.substr(0, dot));
    pieces.extension = std::string(file.substr(dot));
  }
  return pieces;
}

PathPieces PiecesOfPath(std::string_view path, bool* namesFolder) {
  std::string trimmed(path);
  Trim(trimmed);
  std::string full = FullPath(trimmed);
  const bool folder = IsFolder(full);
  if (folder) {
    // A folder becomes a pattern for all its entries, which splits into that folder, name "*" and
    // extension ".*".
    if (full.back() != '/') full += '/';
    full += "*.*";
  }
  if (namesFolder) *namesFolder = folder;
  return SplitPath(full);
}

}  // namespace zanth
