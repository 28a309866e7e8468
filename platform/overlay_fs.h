#pragma once
// A copy-on-write overlay over the whole file tree: every file may be read,
// and every change lands in one overlay folder, never in the tree itself.
//
// Paths here are absolute native paths of the tree as it is seen through the
// overlay, with no "." or ".." and no trailing "/" (except "/" itself); the
// caller resolves names first (player/title_view.h does, through
// platform/file_view.h).
//   - The overlay holds a mirror of the tree: a path below the title folder T
//     lives at <overlay>/title/<path below T>, any other path P at
//     <overlay>/other/P. So a write anywhere lands in the overlay under a
//     name that mirrors it, and reads see it where it was written.
//   - Look-up: the overlay's entry wins when there is one, else the real one.
//   - Writes, creations, renames, deletions, copy targets, mode changes and
//     new folders happen in the overlay only; a real file opened for writing
//     without truncation is copied up into the overlay first.
//   - A deleted real entry is hidden by an empty marker file named
//     ".zanth-deleted.<name>" in the overlay's mirror of its folder. Names
//     beginning ".zanth-deleted." or ".zanth-partial." (a copy being made)
//     are the overlay's own: they are never listed, opened, made or deleted.
//   - A copy into the overlay (a copy-up, a copy's target) is whole or not
//     there: its bytes are counted against the cap as they are copied. Folders
//     that hold real entries cannot be renamed (as on a read-only disc).
//   - Every overlay entry counts 4096 bytes plus its length against a cap;
//     past the cap, writes and new entries fail as on a full disk (ENOSPC).
//
// Single-threaded, like the player.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_descriptor.h"
#include "platform/read_status.h"

namespace platform {

inline constexpr uint64_t kDefaultOverlayLimitBytes = uint64_t{1} << 30;

// What the overlay shows at one path.
struct OverlayEntry {
  bool exists = false;
  bool inOverlay = false;    // the overlay has an entry here (it wins)
  bool realVisible = false;  // a real entry is visible here (under the overlay's, or alone)
  bool isFolder = false;     // of the winning entry
  std::string overlay;       // native overlay path of the path (may not exist)
  std::string real;          // the path itself, which is the real path
};

class OverlayFs {
 public:
  // Makes the overlay's two mirrors below `overlayFolder` (absolute) for the
  // title at `titleFolder` (absolute, no trailing "/") and measures what they
  // already hold. A failure when they cannot be made; the overlay is unusable
  // then.
  ReadStatus Mount(const std::string& titleFolder, const std::string& overlayFolder, uint64_t limitBytes);

  // A look-up from the root one component at a time, for callers that choose
  // each next component by what the one before holds. Copyable; valid while
  // its overlay lives.
  class Walk {
   public:
    explicit Walk(const OverlayFs& fs);
    // Steps into `part`. A walk through something that is no folder ends:
    // nothing below it exists.
    void Step(std::string_view part);
    bool Exists() const { return inOverlay_ || realVisible_; }
    OverlayEntry Here() const;

   private:
    const OverlayFs* fs_;
    std::string path_ = "/";
    bool inOverlay_ = false;
    bool realVisible_ = false;
    struct stat overlay_{};
    struct stat real_{};
  };

  OverlayEntry Look(const std::string& path) const;
  // The native path to read `e` from: the overlay's copy, else the real one;
  // "" when nothing is there.
  static std::string ReadPathOf(const OverlayEntry& e);
  // The names in the folder `e`, "." and ".." included (unsorted); a failure
  // when `e` is no folder or cannot be listed.
  ReadResult<std::vector<std::string>> List(const OverlayEntry& e) const;

  // The native overlay path for a caller about to create or replace the file
  // at `path`: its folders made and a deletion marker on it removed. "" when
  // it is a folder, the overlay cannot hold another entry, or its folder does
  // not exist. Bytes written there are measured at the next Mount only.
  std::string PrepareWrite(const std::string& path);

  // Opens `path` as open(2) would with `flags` (O_RDONLY, O_RDWR, with or
  // without O_CREAT | O_TRUNC, plus O_CLOEXEC / O_NONBLOCK): a read takes the
  // overlay's copy or the real file; a write goes to the overlay, a real file
  // opened without O_TRUNC copied up first. A file without any write
  // permission bit is not opened for writing (EACCES). `inOverlay` tells that
  // writes to the descriptor must be charged with Grow. None (errno set) on
  // failure (ENOSPC when the overlay is full).
  FileDescriptor Open(const std::string& path, int flags, bool* inOverlay);

  // Charges `bytes` of growth of an overlay file; returns how many of them
  // fit under the cap (the rest must not be written).
  uint64_t Grow(uint64_t bytes);
  // Bytes the overlay may still take.
  uint64_t FreeBytes() const;
  uint64_t LimitBytes() const { return limitBytes_; }

  // Whole-file operations; true on success.
  bool Delete(const std::string& path);                                // a file; not read-only
  bool Rename(const std::string& source, const std::string& target);  // never replaces
  bool Copy(const std::string& source, const std::string& target);    // replaces a file
  bool MakeFolder(const std::string& path);
  bool RemoveFolder(const std::string& path);  // must be empty in the overlay's view
  bool SetMode(const std::string& path, mode_t mode);

 private:
  std::string OverlayOf(const std::string& path) const;
  std::string MarkerOf(const std::string& path) const;
  void Adjust(uint64_t before, uint64_t after);
  bool HasRoom(uint64_t bytes) const;
  bool MakeOverlayFolders(const std::string& native);
  bool PrepareNewEntry(const std::string& path, const OverlayEntry& e);
  bool MakeMarker(const std::string& path);
  void RemoveMarker(const std::string& path);
  bool CopyIntoOverlay(const std::string& from, const std::string& target, uint64_t before);
  bool CopyUp(const std::string& path, const OverlayEntry& e);
  bool HideRealEntries(const std::string& path);
  bool RemoveOverlayFolder(const std::string& native);

  std::string titleFolder_;
  std::string titleOverlay_;  // <overlay>/title
  std::string otherOverlay_;  // <overlay>/other
  uint64_t limitBytes_ = kDefaultOverlayLimitBytes;
  uint64_t usedBytes_ = 0;
};

}  // namespace platform
