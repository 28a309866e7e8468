#pragma once
// Path forms of the file commands.
//
// Scripts name files the old way (backslashes, drive letters, any letter
// case). Every name goes through platform::MapPath and is then made absolute
// against the current folder; the results are native paths ("/data/a.txt").
// Drive letters are folders here, so the drive piece of a path is empty.
// For a confined title (player/title_view.h) the paths are those of the
// title's view, made against the view's current folder; the functions below
// that look at files look at the view.

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace zanth {

// The absolute native form of `name`: mapped, joined to the current folder
// when relative, "." and ".." components resolved by text (".." at the root
// stays at the root), repeated separators collapsed. A trailing "/" is kept.
// An empty name gives the current folder.
std::string FullPath(std::string_view name);

struct PathPieces {
  std::string drive;      // always empty: drive letters are mapped to folders
  std::string directory;  // up to and including the last "/"
  std::string name;       // from there up to the last "."
  std::string extension;  // from the last "." of the name on, dot included
};

// Splits a path as written (no mapping).
PathPieces SplitPath(std::string_view path);

// The pieces of FILEPIECES, FILETEMP, FILEFIND and the wildcard operations:
// `path` is trimmed and made absolute; a path that names an existing folder
// gets "/*.*", and then `namesFolder` is true.
PathPieces PiecesOfPath(std::string_view path, bool* namesFolder = nullptr);

// The status of a path made by FullPath (links followed); none when it does not exist.
std::optional<platform::FileStatus> StatPath(const std::string& path);

// True when the path (made by FullPath) is an existing folder.
bool IsFolder(const std::string& path);

// True when the path (made by FullPath) exists (as anything, a dangling link too).
bool PathExists(const std::string& path);

}  // namespace zanth
