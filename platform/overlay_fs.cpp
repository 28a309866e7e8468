#include "platform/overlay_fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "platform/file_copy.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace platform {
namespace {

constexpr std::string_view kMarkerPrefix = ".zanth-deleted.";
// A copy into the overlay is made under this name beside its target and
// takes the target's name only when it is whole.
constexpr std::string_view kPartialPrefix = ".zanth-partial.";
constexpr uint64_t kEntryBytes = 4096;

bool IsMarkerName(std::string_view name) { return name.substr(0, kMarkerPrefix.size()) == kMarkerPrefix; }

// Names the overlay keeps for itself: no caller sees, opens, makes or deletes
// them, so a marker cannot be taken away to bring a deleted file back.
bool IsReservedName(std::string_view name) {
  return IsMarkerName(name) || name.substr(0, kPartialPrefix.size()) == kPartialPrefix;
}

bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

uint64_t Footprint(const std::string& native) {
  struct stat st{};
  if (lstat(native.c_str(), &st) != 0) return 0;
  if (S_ISREG(st.st_mode)) return kEntryBytes + static_cast<uint64_t>(st.st_size);
  return kEntryBytes;
}

// The footprint of everything below `folder` (links not followed).
uint64_t TreeFootprint(const std::string& folder) {
  uint64_t total = 0;
  VisitFolder(folder, [&](const char* name) {
    if (IsDotName(name)) return true;
    const std::string path = JoinPath(folder, name);
    total += Footprint(path);
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) total += TreeFootprint(path);
    return true;
  });
  return total;
}

// Makes `folder` and the folders above it that are missing.
bool MakeFolderTree(const std::string& folder) {
  for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
    MakeFolder(folder.substr(0, slash));  // one that exists already is fine
  MakeFolder(folder);
  const std::optional<FileStatus> status = StatusOf(folder);
  return status && status->kind == FileKind::kFolder;
}

bool WithoutWritePermission(const std::string& native) {
  struct stat st{};
  return stat(native.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool IsRealFolder(const std::string& path) {
  struct stat real{};
  return stat(path.c_str(), &real) == 0 && S_ISDIR(real.st_mode);
}

}  // namespace

ReadStatus OverlayFs::Mount(const std::string& titleFolder, const std::string& overlayFolder, uint64_t limitBytes) {
  *this = OverlayFs{};
  titleFolder_ = titleFolder;
  titleOverlay_ = overlayFolder + "/title";
  otherOverlay_ = overlayFolder + "/other";
  limitBytes_ = limitBytes;
  for (const std::string& mirror : {titleOverlay_, otherOverlay_})
    if (!MakeFolderTree(mirror)) return ReadStatus::Unsupported("the folder '" + mirror + "' cannot be made");
  usedBytes_ = TreeFootprint(titleOverlay_) + TreeFootprint(otherOverlay_);
  return {};
}

// ---- Look-up ----

OverlayFs::Walk::Walk(const OverlayFs& fs) : fs_(&fs) {
  inOverlay_ = lstat(fs.OverlayOf("/").c_str(), &overlay_) == 0;
  realVisible_ = stat("/", &real_) == 0;
}

// A component is in the overlay when its mirror exists; a real one is visible
// when its folder's real entry was visible as a folder and no marker hides it.
void OverlayFs::Walk::Step(std::string_view part) {
  const bool overlayFolder = inOverlay_ && S_ISDIR(overlay_.st_mode);
  const bool realFolder = realVisible_ && S_ISDIR(real_.st_mode);
  const std::string parent = path_;
  path_ = JoinPath(path_, part);
  if ((inOverlay_ ? !overlayFolder : !realFolder) || IsReservedName(part)) {
    inOverlay_ = realVisible_ = false;
    return;
  }
  inOverlay_ = lstat(fs_->OverlayOf(path_).c_str(), &overlay_) == 0;
  struct stat marker{};
  realVisible_ = realFolder &&
                 lstat((fs_->OverlayOf(parent) + "/" + std::string(kMarkerPrefix) + std::string(part)).c_str(), &marker) != 0 &&
                 stat(path_.c_str(), &real_) == 0;
}

OverlayEntry OverlayFs::Walk::Here() const {
  OverlayEntry e;
  e.real = path_;
  e.inOverlay = inOverlay_;
  e.realVisible = realVisible_;
  e.exists = Exists();
  e.isFolder = inOverlay_ ? S_ISDIR(overlay_.st_mode) : (realVisible_ && S_ISDIR(real_.st_mode));
  e.overlay = fs_->OverlayOf(path_);
  return e;
}

OverlayEntry OverlayFs::Look(const std::string& path) const {
  Walk walk(*this);
  for (const std::string& part : PathComponents(path)) walk.Step(part);
  OverlayEntry e = walk.Here();
  e.real = path;
  e.overlay = OverlayOf(path);
  return e;
}

std::string OverlayFs::ReadPathOf(const OverlayEntry& e) {
  if (e.inOverlay) return e.overlay;
  if (e.realVisible) return e.real;
  return {};
}

ReadResult<std::vector<std::string>> OverlayFs::List(const OverlayEntry& e) const {
  if (!e.exists || !e.isFolder) return ReadStatus::Unsupported("'" + e.real + "' is no folder");
  std::vector<std::string> names;
  std::set<std::string> seen;
  std::set<std::string> hidden;
  bool listed = false;
  if (e.inOverlay) {
    listed = VisitFolder(e.overlay, [&](const char* entry) {
      const std::string name = entry;
      if (IsMarkerName(name)) {
        hidden.insert(name.substr(kMarkerPrefix.size()));
      } else if (!IsReservedName(name) && seen.insert(name).second) {
        names.push_back(name);
      }
      return true;
    });
  }
  if (e.realVisible && IsRealFolder(e.real)) {
    listed = VisitFolder(e.real, [&](const char* entry) {
      const std::string name = entry;
      if (!IsReservedName(name) && !hidden.count(name) && seen.insert(name).second) names.push_back(name);
      return true;
    }) || listed;
  }
  if (!listed) return ReadStatus::Unsupported("the folder '" + e.real + "' cannot be listed");
  return names;
}

std::string OverlayFs::OverlayOf(const std::string& path) const {
  if (IsWithinFolder(path, titleFolder_)) {
    const std::string rest = titleFolder_ == "/" ? (path == "/" ? "" : path) : path.substr(titleFolder_.size());
    return titleOverlay_ + rest;
  }
  return path == "/" ? otherOverlay_ : otherOverlay_ + path;
}

std::string OverlayFs::MarkerOf(const std::string& path) const {
  return OverlayOf(ParentOf(path)) + "/" + std::string(kMarkerPrefix) + NameOf(path);
}

// ---- Size accounting ----

void OverlayFs::Adjust(uint64_t before, uint64_t after) {
  usedBytes_ = usedBytes_ >= before ? usedBytes_ - before : 0;
  usedBytes_ += after;
}

bool OverlayFs::HasRoom(uint64_t bytes) const {
  return usedBytes_ <= limitBytes_ && bytes <= limitBytes_ - usedBytes_;
}

uint64_t OverlayFs::Grow(uint64_t bytes) {
  const uint64_t granted = std::min(bytes, FreeBytes());
  usedBytes_ += granted;
  return granted;
}

uint64_t OverlayFs::FreeBytes() const { return usedBytes_ >= limitBytes_ ? 0 : limitBytes_ - usedBytes_; }

// ---- New entries and deletion markers ----

// Makes the overlay's folders above `native` (below the overlay roots, which
// exist), each charged as an entry.
bool OverlayFs::MakeOverlayFolders(const std::string& native) {
  const std::string& root = IsWithinFolder(native, titleOverlay_) ? titleOverlay_ : otherOverlay_;
  const std::string parent = native.substr(0, native.rfind('/'));
  size_t pos = root.size();
  while (pos < parent.size()) {
    size_t slash = parent.find('/', pos + 1);
    if (slash == std::string::npos) slash = parent.size();
    const std::string folder = parent.substr(0, slash);
    struct stat st{};
    if (lstat(folder.c_str(), &st) != 0) {
      if (!HasRoom(kEntryBytes)) {
        errno = ENOSPC;
        return false;
      }
      if (!platform::MakeFolder(folder)) return false;
      Adjust(0, kEntryBytes);
    } else if (!S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    pos = slash;
  }
  return true;
}

// Checks that a new entry may be made at `path` and makes the overlay's
// folders for it; the entry itself is charged by the caller's Adjust.
bool OverlayFs::PrepareNewEntry(const std::string& path, const OverlayEntry& e) {
  if (path == "/" || IsReservedName(NameOf(path))) {
    errno = EACCES;
    return false;
  }
  const OverlayEntry parent = Look(ParentOf(path));
  if (!parent.exists || !parent.isFolder) {
    errno = ENOENT;
    return false;
  }
  if (!e.inOverlay && !HasRoom(kEntryBytes)) {
    errno = ENOSPC;
    return false;
  }
  return MakeOverlayFolders(e.overlay);
}

bool OverlayFs::MakeMarker(const std::string& path) {
  const std::string marker = MarkerOf(path);
  struct stat st{};
  if (lstat(marker.c_str(), &st) == 0) return true;
  if (!HasRoom(kEntryBytes)) {
    errno = ENOSPC;
    return false;
  }
  if (!MakeOverlayFolders(marker)) return false;
  if (!OpenFile(marker, O_WRONLY | O_CREAT | O_EXCL, 0666)) return false;
  Adjust(0, kEntryBytes);
  return true;
}

void OverlayFs::RemoveMarker(const std::string& path) {
  const std::string marker = MarkerOf(path);
  const uint64_t before = Footprint(marker);
  if (before && RemoveFile(marker)) Adjust(before, 0);
}

std::string OverlayFs::PrepareWrite(const std::string& path) {
  const OverlayEntry e = Look(path);
  if (e.isFolder || !PrepareNewEntry(path, e)) return {};
  RemoveMarker(path);
  return e.overlay;
}

// ---- Copies into the overlay ----

// Copies the native file `from` over the overlay file `target` whole or not
// at all: the bytes go to a name of its own beside the target, counted as
// they come against the room left (the target's old `before` bytes included,
// since the copy replaces it), and the copy takes the target's name only
// when it is complete. A source that claims no size but goes on (files of
// /proc) stops at the cap with ENOSPC, and the target is as it was.
bool OverlayFs::CopyIntoOverlay(const std::string& from, const std::string& target, uint64_t before) {
  const uint64_t room = FreeBytes() + before;
  if (room < kEntryBytes) {
    errno = ENOSPC;
    return false;
  }
  static uint64_t copies = 0;
  const std::string partial = target.substr(0, target.rfind('/') + 1) + std::string(kPartialPrefix) +
                              std::to_string(::getpid()) + "." + std::to_string(++copies);
  if (!CopyFileContents(from, partial, room - kEntryBytes)) return false;
  if (!platform::Rename(partial, target)) {
    const int error = errno;
    RemoveFile(partial);
    errno = error;
    return false;
  }
  Adjust(before, Footprint(target));
  return true;
}

// Copies a real file into the overlay at the same path.
bool OverlayFs::CopyUp(const std::string& path, const OverlayEntry& e) {
  struct stat st{};
  if (stat(e.real.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = EACCES;
    return false;
  }
  if (!HasRoom(kEntryBytes + static_cast<uint64_t>(st.st_size))) {
    errno = ENOSPC;
    return false;
  }
  if (!PrepareNewEntry(path, e)) return false;
  return CopyIntoOverlay(e.real, e.overlay, Footprint(e.overlay));
}

// ---- Folders ----

// Hides every real entry of the folder `path` (its overlay folder exists):
// a folder made anew where a deleted real one stood starts empty.
bool OverlayFs::HideRealEntries(const std::string& path) {
  bool hidden = true;
  VisitFolder(path, [&](const char* name) {
    if (IsDotName(name)) return true;
    hidden = MakeMarker(JoinPath(path, name));
    return hidden;
  });
  return hidden;
}

// Removes an overlay folder that holds only markers.
bool OverlayFs::RemoveOverlayFolder(const std::string& native) {
  std::vector<std::string> markers;
  bool onlyMarkers = true;
  const bool listed = VisitFolder(native, [&](const char* name) {
    if (IsDotName(name)) return true;
    onlyMarkers = IsReservedName(name);
    if (onlyMarkers) markers.push_back(native + "/" + name);
    return onlyMarkers;
  });
  if (!listed) return false;
  if (!onlyMarkers) {
    errno = ENOTEMPTY;
    return false;
  }
  for (const std::string& m : markers) {
    const uint64_t before = Footprint(m);
    if (RemoveFile(m)) Adjust(before, 0);
  }
  if (!platform::RemoveFolder(native)) return false;
  Adjust(kEntryBytes, 0);
  return true;
}

bool OverlayFs::MakeFolder(const std::string& path) {
  const OverlayEntry e = Look(path);
  if (e.exists || !PrepareNewEntry(path, e)) return false;
  if (!platform::MakeFolder(e.overlay)) return false;
  Adjust(0, kEntryBytes);
  if (IsRealFolder(path) && !HideRealEntries(path)) {
    RemoveOverlayFolder(e.overlay);
    return false;
  }
  RemoveMarker(path);
  return true;
}

bool OverlayFs::RemoveFolder(const std::string& path) {
  const OverlayEntry e = Look(path);
  // The title's folder holds the overlay's mirror of it: it stays.
  if (!e.exists || !e.isFolder || path == "/" || path == titleFolder_) return false;
  const ReadResult<std::vector<std::string>> names = List(e);
  if (!names) return false;
  for (const std::string& n : names.value())
    if (!IsDotName(n)) return false;
  if (e.realVisible && !MakeMarker(path)) return false;
  if (e.inOverlay) return RemoveOverlayFolder(e.overlay);
  return true;
}

// ---- Files ----

FileDescriptor OverlayFs::Open(const std::string& path, int flags, bool* inOverlay) {
  *inOverlay = false;
  const OverlayEntry e = Look(path);
  if ((flags & O_ACCMODE) == O_RDONLY && (flags & (O_CREAT | O_TRUNC)) == 0) {
    const std::string from = ReadPathOf(e);
    if (from.empty()) {
      errno = ENOENT;
      return FileDescriptor();
    }
    return FileDescriptor(::open(from.c_str(), flags));
  }
  if (e.exists && e.isFolder) {
    errno = EISDIR;
    return FileDescriptor();
  }
  if (!e.exists && (flags & O_CREAT) == 0) {
    errno = ENOENT;
    return FileDescriptor();
  }
  if (e.exists && WithoutWritePermission(ReadPathOf(e))) {
    errno = EACCES;
    return FileDescriptor();
  }
  if (e.exists && !e.inOverlay && (flags & O_TRUNC) == 0) {
    if (!CopyUp(path, e)) return FileDescriptor();
  } else if (!PrepareNewEntry(path, e)) {
    return FileDescriptor();
  }
  const uint64_t before = Footprint(e.overlay);
  FileDescriptor fd(::open(e.overlay.c_str(), flags | O_CREAT, 0666));
  if (!fd) return fd;
  Adjust(before, Footprint(e.overlay));
  RemoveMarker(path);
  *inOverlay = true;
  return fd;
}

bool OverlayFs::Delete(const std::string& path) {
  const OverlayEntry e = Look(path);
  if (!e.exists || e.isFolder) return false;
  struct stat st{};
  // A link is deleted as itself; a file without write permission is read-only.
  if (lstat(ReadPathOf(e).c_str(), &st) != 0) return false;
  if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  if (e.realVisible && !MakeMarker(path)) return false;
  if (e.inOverlay) {
    const uint64_t before = Footprint(e.overlay);
    if (!RemoveFile(e.overlay)) return false;
    Adjust(before, 0);
  }
  return true;
}

bool OverlayFs::Rename(const std::string& source, const std::string& target) {
  const OverlayEntry s = Look(source);
  const OverlayEntry t = Look(target);
  if (!s.exists || t.exists || source == "/" || IsWithinFolder(target, source)) return false;
  // Folders that hold real entries stay where they are, as on a read-only disc.
  if (s.isFolder && s.realVisible) return false;
  if (!PrepareNewEntry(target, t)) return false;
  if (s.inOverlay) {
    if (!RenameWithoutReplacing(s.overlay, t.overlay)) return false;
  } else {
    // The real file is copied to the target's place in the overlay.
    OverlayEntry copy = t;
    copy.real = source;
    if (!CopyUp(target, copy)) return false;
  }
  if (s.realVisible && !MakeMarker(source)) {
    // The source could not be hidden: undo, so that nothing is there twice.
    if (s.inOverlay) {
      RenameWithoutReplacing(t.overlay, s.overlay);
    } else {
      const uint64_t before = Footprint(t.overlay);
      if (RemoveFile(t.overlay)) Adjust(before, 0);
    }
    return false;
  }
  RemoveMarker(target);
  // A folder moved onto the place of a deleted real folder must not show its entries.
  if (s.isFolder && IsRealFolder(target) && !HideRealEntries(target)) return false;
  return true;
}

bool OverlayFs::Copy(const std::string& source, const std::string& target) {
  const OverlayEntry s = Look(source);
  const OverlayEntry t = Look(target);
  if (!s.exists || s.isFolder || (t.exists && t.isFolder)) return false;
  if (t.exists && WithoutWritePermission(ReadPathOf(t))) return false;  // a read-only target stays
  struct stat st{};
  const std::string from = ReadPathOf(s);
  if (stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  struct stat old{};
  if (stat(t.overlay.c_str(), &old) == 0 && old.st_dev == st.st_dev && old.st_ino == st.st_ino) return false;
  const uint64_t before = Footprint(t.overlay);
  const uint64_t needed = kEntryBytes + static_cast<uint64_t>(st.st_size);
  if (needed > before && !HasRoom(needed - before)) return false;
  if (!PrepareNewEntry(target, t)) return false;
  if (!CopyIntoOverlay(from, t.overlay, before)) return false;
  RemoveMarker(target);
  return true;
}

bool OverlayFs::SetMode(const std::string& path, mode_t mode) {
  const OverlayEntry e = Look(path);
  if (!e.exists) return false;
  if (e.isFolder) return true;  // folders keep their modes: the player must write into its own
  if (!e.inOverlay && !CopyUp(path, e)) return false;
  return SetPermissions(e.overlay, mode);
}

}  // namespace platform
