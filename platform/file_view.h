#pragma once
// The file view: where a file name that a script gives becomes the native
// path the system is asked about. Every file access of the player goes
// through here, after the Windows-path mapping of paths.h.
//
// Ordinary (trusted) mode: a name is mapped by MapPath and used as it stands;
// relative names are taken against the process's current folder.
//
// Confined mode (ZanthScr --confine): every file may be read, and nothing
// outside the title's overlay folder is ever changed.
//   - A name is made absolute against the view's own current folder, "." and
//     ".." are resolved by text, and each component is matched without regard
//     to case against the merged view (the overlay's entries and the real ones).
//   - The path found is then read, written, listed or changed through the
//     title's copy-on-write overlay (platform/overlay_fs.h): reads take the
//     overlay's entry when there is one, and every change lands in the
//     overlay, under a name that mirrors the path, so a write to another
//     drive, an absolute path, a path through "..", or through a symbolic
//     link that leads out lands in the overlay and the script reads it back
//     where it wrote it.
//   - Every overlay entry counts 4096 bytes plus its length against a cap
//     (1 GiB by default); past the cap, writes and new entries fail as on a
//     full disk.
//
// Single-threaded, like the player.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/overlay_fs.h"

namespace platform {

struct ConfinementSettings {
  std::string titleFolder;    // absolute native folder of the title, no trailing "/"
  std::string overlayFolder;  // absolute native folder that takes the title's writes
  uint64_t limitBytes = kDefaultOverlayLimitBytes;
};

// Starts confined mode for the rest of the run (until EndConfinement). The
// view's current folder is the process's current folder. Makes the overlay
// folder and measures what it already holds; false (and not confined) when
// the overlay folder cannot be made.
bool BeginConfinement(const ConfinementSettings& settings);
void EndConfinement();
bool Confined();
// Valid only while confined.
const ConfinementSettings& Confinement();

enum class PathUse { kRead, kWrite };

// The one resolution of a name (any form a script may use: backslashes, drive
// letters, any letter case, relative or absolute) to the native path to hand
// to the system.
//   Trusted: MapPath(name), whatever the use.
//   Confined, kRead: the overlay's copy when there is one, else the real
//     path; "" when the name does not exist in the view (deleted, say).
//   Confined, kWrite: the overlay path, its folders made and a deletion
//     marker on the name removed, for a caller about to create or replace
//     the file; "" when the overlay cannot hold another entry or the
//     name's folder does not exist. Bytes written there are counted against
//     the cap at the title's next start; callers that write much should use
//     the buffered file layer (player/file_layer.h), which is capped as it writes.
// For example an MCI "open" of a sound file uses ResolvePath(name, PathUse::kRead).
std::string ResolvePath(std::string_view name, PathUse use);

// ---- Confined mode only: the file layer and the file commands use these. ----

// The absolute path of `name` in the view (what FILEFULLPATH shows): mapped,
// joined to the view's current folder, dots resolved, letter case matched
// against the merged view. A trailing "/" is kept; "" gives the current folder.
std::string ViewFullPath(std::string_view name);

// The view's current folder; changing it needs a folder of the view. The
// process's own current folder never moves while confined.
const std::string& ViewCurrentFolder();
bool ViewChangeFolder(const std::string& viewPath);

// The native folder a started program begins in: the view's current folder
// when it is a real folder inside the title's folder (links resolved), else
// the title's folder; never a folder outside the title.
std::string ViewProgramFolder();

// Opens `name` as open(2) would with `flags` (O_RDONLY, O_RDWR, with or
// without O_CREAT | O_TRUNC, plus O_CLOEXEC / O_NONBLOCK), reading through
// the view and writing into the overlay (copying a real file in first when it
// is opened for writing without O_TRUNC). A file without any write permission
// bit is not opened for writing (the old read-only attribute). `inOverlay`
// tells the caller that writes to the descriptor must be charged with
// ViewGrow. None (errno set) on failure (ENOSPC when the overlay is full).
FileDescriptor ViewOpen(std::string_view name, int flags, bool* inOverlay);

// Charges `bytes` of growth of an overlay file; returns how many of them fit
// under the cap (the rest must not be written).
uint64_t ViewGrow(uint64_t bytes);

// Bytes the overlay may still take.
uint64_t ViewFreeBytes();

// The status of a view path (links followed); none when it does not exist.
std::optional<FileStatus> ViewStat(const std::string& viewPath);

// The names in a folder of the view, "." and ".." included (unsorted);
// false when the path is no folder of the view.
bool ViewList(const std::string& viewFolder, std::vector<std::string>& names);

// Whole-file operations on view paths; true on success.
bool ViewDelete(const std::string& viewPath);                         // a file; not read-only
bool ViewRename(const std::string& source, const std::string& target);  // never replaces
bool ViewCopy(const std::string& source, const std::string& target);    // replaces a file
bool ViewMakeFolder(const std::string& viewPath);
bool ViewRemoveFolder(const std::string& viewPath);  // must be empty in the view
bool ViewSetMode(const std::string& viewPath, mode_t mode);

}  // namespace platform
