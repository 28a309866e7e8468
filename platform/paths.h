#pragma once
// One mapping for every file name that a script or a command line gives.
//
// Old scripts were written for Windows, so names may use backslashes, drive
// letters and any letter case:
//   - "\" and "/" both separate components;
//   - a drive letter "X:" maps to the folder named by ZANTH_DRIVE_X, or to the
//     file system root when that variable is not set ("C:\data\a.zs" becomes
//     "/data/a.zs"; "C:a.zs" is taken from the drive's root too, as there is no
//     per-drive current folder here);
//   - when the name does not exist as written, each component is matched
//     against the folder's entries without regard to ASCII letter case; the
//     first component that matches nothing, and everything after it, is kept as
//     written (so a file about to be created keeps its own spelling).

#include <string>
#include <string_view>

namespace platform {

std::string MapPath(std::string_view name);

// Lower-level pieces of MapPath, for callers that match wildcards themselves.
// Replaces "\" by "/" and a drive prefix by its folder; touches no file.
std::string NormalizePath(std::string_view name);

// True when `a` and `b` are equal with ASCII letters compared without case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform
