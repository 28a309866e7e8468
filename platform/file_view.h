#pragma once
// The file view of a confined title (ZanthScr --confine): the mechanics under
// the player's names. Every file may be read, and nothing outside the title's
// overlay folder is ever changed.
//
// Everything here works on view paths: absolute paths of the file tree as the
// title sees it, with no "." or ".." and letter case as found. How the names
// a script writes become view paths (drive letters, backslashes, the title's
// own current folder, letter case) is the player's naming rule
// (player/title_view.h).
//   - A view path is read, written, listed or changed through the title's
//     copy-on-write overlay (platform/overlay_fs.h): reads take the overlay's
//     entry when there is one, and every change lands in the overlay, under a
//     name that mirrors the path, so a write to another drive, an absolute
//     path, a path through "..", or through a symbolic link that leads out
//     lands in the overlay and the script reads it back where it wrote it.
//   - Every overlay entry counts 4096 bytes plus its length against a cap
//     (1 GiB by default); past the cap, writes and new entries fail as on a
//     full disk.
//
// Single-threaded, like the player.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/overlay_fs.h"
#include "platform/read_status.h"

namespace platform {

struct ConfinementSettings {
  std::string titleFolder;    // absolute native folder of the title, no trailing "/"
  std::string overlayFolder;  // absolute native folder that takes the title's writes
  uint64_t limitBytes = kDefaultOverlayLimitBytes;
};

class FileView {
 public:
  // Makes the overlay folder and measures what it already holds; a failure
  // when the overlay folder cannot be made (the view is unusable then).
  ReadStatus Mount(const ConfinementSettings& settings);
  const ConfinementSettings& Settings() const { return settings_; }
  // The overlay, for a naming layer that walks it component by component.
  const OverlayFs& Overlay() const { return overlay_; }

  // The native path to read `viewPath` from: the overlay's copy when there is
  // one, else the real path; "" when it does not exist in the view (deleted,
  // say).
  std::string ReadPath(const std::string& viewPath) const;
  // The overlay path for a caller about to create or replace the file at
  // `viewPath`, its folders made and a deletion marker on it removed; "" when
  // the overlay cannot hold another entry or the folder does not exist. Bytes
  // written there are counted against the cap at the title's next start;
  // callers that write much should use the buffered file layer
  // (player/file_layer.h), which is capped as it writes.
  std::string WritePath(const std::string& viewPath);

  // True when `viewPath` (no trailing "/") is a folder of the view that may be
  // entered (searched).
  bool IsEnterableFolder(const std::string& viewPath) const;

  // The native folder a started program begins in when the title's current
  // folder is `viewFolder`: that folder when it is a real folder inside the
  // title's folder (links resolved), else the title's folder; never a folder
  // outside the title.
  std::string ProgramFolder(const std::string& viewFolder) const;

  // Opens `viewPath` as open(2) would with `flags` (O_RDONLY, O_RDWR, with or
  // without O_CREAT | O_TRUNC, plus O_CLOEXEC / O_NONBLOCK), reading through
  // the view and writing into the overlay (copying a real file in first when
  // it is opened for writing without O_TRUNC). A file without any write
  // permission bit is not opened for writing (the old read-only attribute).
  // `inOverlay` tells the caller that writes to the descriptor must be
  // charged with Grow. None (errno set) on failure (ENOSPC when the overlay is
  // full).
  FileDescriptor Open(const std::string& viewPath, int flags, bool* inOverlay);

  // Charges `bytes` of growth of an overlay file; returns how many of them fit
  // under the cap (the rest must not be written).
  uint64_t Grow(uint64_t bytes);
  // Bytes the overlay may still take.
  uint64_t FreeBytes() const;

  // The status of a view path (links followed); none when it does not exist.
  std::optional<FileStatus> Stat(const std::string& viewPath) const;
  // The names in a folder of the view, "." and ".." included (unsorted);
  // false when the path is no folder of the view.
  bool List(const std::string& viewFolder, std::vector<std::string>& names) const;

  // Whole-file operations on view paths; true on success.
  bool Delete(const std::string& viewPath);                             // a file; not read-only
  bool Rename(const std::string& source, const std::string& target);  // never replaces
  bool Copy(const std::string& source, const std::string& target);    // replaces a file
  bool MakeFolder(const std::string& viewPath);
  bool RemoveFolder(const std::string& viewPath);  // must be empty in the view
  bool SetMode(const std::string& viewPath, mode_t mode);

 private:
  ConfinementSettings settings_;
  OverlayFs overlay_;
};

}  // namespace platform
