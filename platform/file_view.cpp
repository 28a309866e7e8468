#include "platform/file_view.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "platform/file_copy.h"
#include "platform/paths.h"

namespace platform {
namespace {

constexpr std::string_view kMarkerPrefix = ".zanth-deleted.";
// A copy into the overlay is made under this name beside its target and
// takes the target's name only when it is whole.
constexpr std::string_view kPartialPrefix = ".zanth-partial.";
constexpr uint64_t kEntryBytes = 4096;

struct ViewState {
  bool confined = false;
  ConfinementSettings settings;
  std::string titleOverlay;   // settings.overlayFolder + "/title"
  std::string otherOverlay;   // settings.overlayFolder + "/other"
  std::string currentFolder;  // a view path
  uint64_t usedBytes = 0;
};

ViewState& State() {
  static ViewState state;
  return state;
}

// What the view holds at one path.
struct Entry {
  bool exists = false;
  bool inOverlay = false;    // the overlay has an entry here (it wins)
  bool realVisible = false;  // a real entry is visible here (under the overlay's, or alone)
  bool isFolder = false;     // of the winning entry
  std::string overlay;       // native overlay path of the view path (may not exist)
  std::string real;          // the view path itself, which is the real path
};

std::string CurrentProcessFolder() {
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool IsWithin(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string JoinView(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string ParentOf(const std::string& view) {
  const size_t slash = view.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : view.substr(0, slash);
}

std::string NameOf(const std::string& view) { return view.substr(view.rfind('/') + 1); }

std::string OverlayOf(const std::string& view) {
  const ViewState& s = State();
  const std::string& title = s.settings.titleFolder;
  if (IsWithin(view, title)) {
    const std::string rest = title == "/" ? (view == "/" ? "" : view) : view.substr(title.size());
    return s.titleOverlay + rest;
  }
  return view == "/" ? s.otherOverlay : s.otherOverlay + view;
}

std::string MarkerOf(const std::string& view) {
  return OverlayOf(ParentOf(view)) + "/" + std::string(kMarkerPrefix) + NameOf(view);
}

bool IsMarkerName(std::string_view name) { return name.substr(0, kMarkerPrefix.size()) == kMarkerPrefix; }

// Names the view keeps for itself: no script sees, opens, makes or deletes
// them, so a marker cannot be taken away to bring a deleted file back.
bool IsReservedName(std::string_view name) {
  return IsMarkerName(name) || name.substr(0, kPartialPrefix.size()) == kPartialPrefix;
}

uint64_t Footprint(const std::string& native) {
  struct stat st{};
  if (lstat(native.c_str(), &st) != 0) return 0;
  if (S_ISREG(st.st_mode)) return kEntryBytes + static_cast<uint64_t>(st.st_size);
  return kEntryBytes;
}

void Adjust(uint64_t before, uint64_t after) {
  uint64_t& used = State().usedBytes;
  used = used >= before ? used - before : 0;
  used += after;
}

bool HasRoom(uint64_t bytes) {
  const ViewState& s = State();
  return s.usedBytes <= s.settings.limitBytes && bytes <= s.settings.limitBytes - s.usedBytes;
}

uint64_t TreeFootprint(const std::string& folder) {
  uint64_t total = 0;
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) total += Footprint(it->path().string());
  return total;
}

// Splits a view path into its components.
std::vector<std::string> Components(const std::string& view) {
  std::vector<std::string> parts;
  size_t pos = 1;
  while (pos < view.size()) {
    size_t slash = view.find('/', pos);
    if (slash == std::string::npos) slash = view.size();
    if (slash > pos) parts.push_back(view.substr(pos, slash - pos));
    pos = slash + 1;
  }
  return parts;
}

// The view at one path, found one component at a time from the root: a
// component is in the overlay when its mirror exists; a real one is visible
// when its folder's real entry was visible as a folder and no marker hides it.
class Walk {
 public:
  Walk() {
    inOverlay_ = lstat(OverlayOf("/").c_str(), &overlay_) == 0;
    realVisible_ = stat("/", &real_) == 0;
  }

  // Steps into `part` of the path walked so far. A walk through something
  // that is no folder of the view ends: nothing below it exists.
  void Step(std::string_view part) {
    const bool overlayFolder = inOverlay_ && S_ISDIR(overlay_.st_mode);
    const bool realFolder = realVisible_ && S_ISDIR(real_.st_mode);
    const std::string parent = path_;
    path_ = JoinView(path_, part);
    if ((inOverlay_ ? !overlayFolder : !realFolder) || IsReservedName(part)) {
      inOverlay_ = realVisible_ = false;
      return;
    }
    inOverlay_ = lstat(OverlayOf(path_).c_str(), &overlay_) == 0;
    struct stat marker{};
    realVisible_ = realFolder &&
                   lstat((OverlayOf(parent) + "/" + std::string(kMarkerPrefix) + std::string(part)).c_str(), &marker) != 0 &&
                   stat(path_.c_str(), &real_) == 0;
  }

  bool Exists() const { return inOverlay_ || realVisible_; }

  Entry Here() const {
    Entry e;
    e.real = path_;
    e.inOverlay = inOverlay_;
    e.realVisible = realVisible_;
    e.exists = Exists();
    e.isFolder = inOverlay_ ? S_ISDIR(overlay_.st_mode) : (realVisible_ && S_ISDIR(real_.st_mode));
    e.overlay = OverlayOf(path_);
    return e;
  }

 private:
  std::string path_ = "/";
  bool inOverlay_ = false;
  bool realVisible_ = false;
  struct stat overlay_{};
  struct stat real_{};
};

Entry Look(const std::string& view) {
  Walk walk;
  for (const std::string& part : Components(view)) walk.Step(part);
  Entry e = walk.Here();
  e.real = view;
  e.overlay = OverlayOf(view);
  return e;
}

// The names in the folder of the view at `e`, "." and ".." included.
bool ListEntry(const Entry& e, std::vector<std::string>& names) {
  names.clear();
  if (!e.exists || !e.isFolder) return false;
  std::set<std::string> seen;
  std::set<std::string> hidden;
  bool listed = false;
  if (e.inOverlay) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(e.overlay.c_str()), closedir);
    if (dir) {
      listed = true;
      while (dirent* d = readdir(dir.get())) {
        const std::string name = d->d_name;
        if (IsMarkerName(name)) {
          hidden.insert(name.substr(kMarkerPrefix.size()));
        } else if (!IsReservedName(name) && seen.insert(name).second) {
          names.push_back(name);
        }
      }
    }
  }
  struct stat real{};
  if (e.realVisible && stat(e.real.c_str(), &real) == 0 && S_ISDIR(real.st_mode)) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(e.real.c_str()), closedir);
    if (dir) {
      listed = true;
      while (dirent* d = readdir(dir.get())) {
        const std::string name = d->d_name;
        if (!IsReservedName(name) && !hidden.count(name) && seen.insert(name).second) names.push_back(name);
      }
    }
  }
  return listed;
}

std::string ReadPathOf(const Entry& e) {
  if (e.inOverlay) return e.overlay;
  if (e.realVisible) return e.real;
  return {};
}

// Makes the overlay's folders above `native` (below the overlay roots, which
// exist), each charged as an entry.
bool MakeOverlayFolders(const std::string& native) {
  const ViewState& s = State();
  const std::string& root = IsWithin(native, s.titleOverlay) ? s.titleOverlay : s.otherOverlay;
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
      if (mkdir(folder.c_str(), 0777) != 0) return false;
      Adjust(0, kEntryBytes);
    } else if (!S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    pos = slash;
  }
  return true;
}

// Checks that a new entry may be made at `view` and makes the overlay's
// folders for it; the entry itself is charged by the caller's Adjust.
bool PrepareNewEntry(const std::string& view, const Entry& e) {
  if (view == "/" || IsReservedName(NameOf(view))) {
    errno = EACCES;
    return false;
  }
  const Entry parent = Look(ParentOf(view));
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

bool MakeMarker(const std::string& view) {
  const std::string marker = MarkerOf(view);
  struct stat st{};
  if (lstat(marker.c_str(), &st) == 0) return true;
  if (!HasRoom(kEntryBytes)) {
    errno = ENOSPC;
    return false;
  }
  if (!MakeOverlayFolders(marker)) return false;
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  Adjust(0, kEntryBytes);
  return true;
}

void RemoveMarker(const std::string& view) {
  const std::string marker = MarkerOf(view);
  const uint64_t before = Footprint(marker);
  if (before && ::unlink(marker.c_str()) == 0) Adjust(before, 0);
}

bool WithoutWritePermission(const std::string& native) {
  struct stat st{};
  return stat(native.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Copies the native file `from` over the overlay file `target` whole or not
// at all: the bytes go to a name of its own beside the target, counted as
// they come against the room left (the target's old `before` bytes included,
// since the copy replaces it), and the copy takes the target's name only
// when it is complete. A source that claims no size but goes on (files of
// /proc) stops at the cap with ENOSPC, and the target is as it was.
bool CopyIntoOverlay(const std::string& from, const std::string& target, uint64_t before) {
  const uint64_t room = ViewFreeBytes() + before;
  if (room < kEntryBytes) {
    errno = ENOSPC;
    return false;
  }
  static uint64_t copies = 0;
  const std::string partial = target.substr(0, target.rfind('/') + 1) + std::string(kPartialPrefix) +
                              std::to_string(::getpid()) + "." + std::to_string(++copies);
  if (!CopyFileContents(from, partial, room - kEntryBytes)) return false;
  if (::rename(partial.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(partial.c_str());
    errno = error;
    return false;
  }
  Adjust(before, Footprint(target));
  return true;
}

// Copies a real file into the overlay at the same view path.
bool CopyUp(const std::string& view, const Entry& e) {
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
  if (!PrepareNewEntry(view, e)) return false;
  return CopyIntoOverlay(e.real, e.overlay, Footprint(e.overlay));
}

// Hides every real entry of the folder `view` (its overlay folder exists):
// a folder made anew where a deleted real one stood starts empty.
bool HideRealEntries(const std::string& view) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(view.c_str()), closedir);
  if (!dir) return true;
  while (dirent* d = readdir(dir.get())) {
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    if (!MakeMarker(JoinView(view, name))) return false;
  }
  return true;
}

// Removes an overlay folder that holds only markers.
bool RemoveOverlayFolder(const std::string& native) {
  std::vector<std::string> markers;
  {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(native.c_str()), closedir);
    if (!dir) return false;
    while (dirent* d = readdir(dir.get())) {
      const std::string_view name = d->d_name;
      if (name == "." || name == "..") continue;
      if (!IsReservedName(name)) {
        errno = ENOTEMPTY;
        return false;
      }
      markers.push_back(native + "/" + std::string(name));
    }
  }
  for (const std::string& m : markers) {
    const uint64_t before = Footprint(m);
    if (::unlink(m.c_str()) == 0) Adjust(before, 0);
  }
  if (::rmdir(native.c_str()) != 0) return false;
  Adjust(kEntryBytes, 0);
  return true;
}

bool MakeFolderTree(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  struct stat st{};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint64_t Fnv1a64(std::string_view text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace

std::string TitleKey(const std::string& titleFolder) {
  std::string canonical = titleFolder;
  if (char* real = realpath(titleFolder.c_str(), nullptr)) {
    canonical = real;
    std::free(real);
  }
  std::string name = canonical.substr(canonical.rfind('/') + 1);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '_';
  if (name.empty() || name == "." || name == "..") name = "root";
  char hash[16];
  std::snprintf(hash, sizeof hash, "%012llx",
                static_cast<unsigned long long>(Fnv1a64(canonical) & 0xFFFFFFFFFFFFull));
  return name + "-" + hash;
}

std::string TitlesFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    base = std::string(home) + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/zanth/titles";
}

bool BeginConfinement(const ConfinementSettings& settings) {
  EndConfinement();
  ViewState s;
  s.settings = settings;
  s.titleOverlay = settings.overlayFolder + "/title";
  s.otherOverlay = settings.overlayFolder + "/other";
  if (!MakeFolderTree(s.titleOverlay) || !MakeFolderTree(s.otherOverlay)) return false;
  s.currentFolder = CurrentProcessFolder();
  s.usedBytes = TreeFootprint(s.titleOverlay) + TreeFootprint(s.otherOverlay);
  s.confined = true;
  State() = std::move(s);
  return true;
}

void EndConfinement() { State() = ViewState{}; }

bool Confined() { return State().confined; }

const ConfinementSettings& Confinement() {
  assert(Confined());
  return State().settings;
}

std::string ResolvePath(std::string_view name, PathUse use) {
  if (!Confined()) return MapPath(name);
  const std::string view = ViewFullPath(name);
  const Entry e = Look(view);
  if (use == PathUse::kRead) return ReadPathOf(e);
  if (e.isFolder || !PrepareNewEntry(view, e)) return {};
  RemoveMarker(view);
  return e.overlay;
}

std::string ViewFullPath(std::string_view name) {
  assert(Confined());
  std::string mapped = NormalizePath(name);
  const bool trailingSlash = mapped.size() > 1 && mapped.back() == '/';
  if (mapped.empty() || mapped.front() != '/') mapped = JoinView(State().currentFolder, mapped);

  std::vector<std::string> parts;
  for (std::string& part : Components(mapped)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }

  // Each component that does not exist as written takes the spelling of the
  // view's entry that matches it ignoring case; from the first component that
  // matches nothing on, the rest is kept as written.
  std::string full = "/";
  Walk walk;
  bool matching = true;
  for (const std::string& part : parts) {
    std::string spelling = part;
    if (matching) {
      Walk next = walk;
      next.Step(part);
      if (!next.Exists()) {
        matching = false;
        std::vector<std::string> names;
        if (ListEntry(walk.Here(), names)) {
          for (const std::string& n : names) {
            if (n != "." && n != ".." && EqualsIgnoringCase(n, part)) {
              spelling = n;
              next = walk;
              next.Step(n);
              matching = true;
              break;
            }
          }
        }
      }
      walk = std::move(next);
    }
    full = JoinView(full, spelling);
  }
  if (trailingSlash && full.back() != '/') full += '/';
  return full;
}

const std::string& ViewCurrentFolder() { return State().currentFolder; }

bool ViewChangeFolder(const std::string& viewPath) {
  std::string view = viewPath;
  while (view.size() > 1 && view.back() == '/') view.pop_back();
  const Entry e = Look(view);
  if (!e.exists || !e.isFolder) return false;
  if (::access(ReadPathOf(e).c_str(), X_OK) != 0) return false;
  // Only the view's folder moves: the process stays where it started, so
  // nothing the player opens by a relative name follows the script.
  State().currentFolder = view;
  return true;
}

std::string ViewProgramFolder() {
  const ViewState& s = State();
  const Entry e = Look(s.currentFolder);
  const std::string real = e.realVisible ? RealPath(e.real) : std::string();
  const std::string title = RealPath(s.settings.titleFolder);
  struct stat st{};
  if (!real.empty() && !title.empty() && IsWithin(real, title) && stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return real;
  return title.empty() ? s.settings.titleFolder : title;
}

int ViewOpen(std::string_view name, int flags, bool* inOverlay) {
  *inOverlay = false;
  const std::string view = ViewFullPath(name);
  const Entry e = Look(view);
  if ((flags & O_ACCMODE) == O_RDONLY && (flags & (O_CREAT | O_TRUNC)) == 0) {
    const std::string path = ReadPathOf(e);
    if (path.empty()) {
      errno = ENOENT;
      return -1;
    }
    return ::open(path.c_str(), flags);
  }
  if (e.exists && e.isFolder) {
    errno = EISDIR;
    return -1;
  }
  if (!e.exists && (flags & O_CREAT) == 0) {
    errno = ENOENT;
    return -1;
  }
  if (e.exists && WithoutWritePermission(ReadPathOf(e))) {
    errno = EACCES;
    return -1;
  }
  if (e.exists && !e.inOverlay && (flags & O_TRUNC) == 0) {
    if (!CopyUp(view, e)) return -1;
  } else if (!PrepareNewEntry(view, e)) {
    return -1;
  }
  const uint64_t before = Footprint(e.overlay);
  const int fd = ::open(e.overlay.c_str(), flags | O_CREAT, 0666);
  if (fd < 0) return -1;
  Adjust(before, Footprint(e.overlay));
  RemoveMarker(view);
  *inOverlay = true;
  return fd;
}

uint64_t ViewGrow(uint64_t bytes) {
  if (!Confined()) return bytes;  // nothing is capped outside confined mode
  const uint64_t granted = std::min(bytes, ViewFreeBytes());
  State().usedBytes += granted;
  return granted;
}

uint64_t ViewFreeBytes() {
  const ViewState& s = State();
  return s.usedBytes >= s.settings.limitBytes ? 0 : s.settings.limitBytes - s.usedBytes;
}

std::optional<FileStatus> ViewStat(const std::string& viewPath) {
  const std::string path = ReadPathOf(Look(viewPath));
  if (path.empty()) return std::nullopt;
  return StatusOf(path);
}

bool ViewList(const std::string& viewFolder, std::vector<std::string>& names) {
  std::string view = viewFolder;
  while (view.size() > 1 && view.back() == '/') view.pop_back();
  return ListEntry(Look(view), names);
}

bool ViewDelete(const std::string& viewPath) {
  const Entry e = Look(viewPath);
  if (!e.exists || e.isFolder) return false;
  struct stat st{};
  // A link is deleted as itself; a file without write permission is read-only.
  if (lstat(ReadPathOf(e).c_str(), &st) != 0) return false;
  if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  if (e.realVisible && !MakeMarker(viewPath)) return false;
  if (e.inOverlay) {
    const uint64_t before = Footprint(e.overlay);
    if (::unlink(e.overlay.c_str()) != 0) return false;
    Adjust(before, 0);
  }
  return true;
}

bool ViewRename(const std::string& source, const std::string& target) {
  const Entry s = Look(source);
  const Entry t = Look(target);
  if (!s.exists || t.exists || source == "/" || IsWithin(target, source)) return false;
  // Folders that hold real entries stay where they are, as on a read-only disc.
  if (s.isFolder && s.realVisible) return false;
  if (!PrepareNewEntry(target, t)) return false;
  if (s.inOverlay) {
    if (renameat2(AT_FDCWD, s.overlay.c_str(), AT_FDCWD, t.overlay.c_str(), RENAME_NOREPLACE) != 0) return false;
  } else {
    // The real file is copied to the target's place in the overlay.
    Entry copy = t;
    copy.real = source;
    if (!CopyUp(target, copy)) return false;
  }
  if (s.realVisible && !MakeMarker(source)) {
    // The source could not be hidden: undo, so that nothing is there twice.
    if (s.inOverlay) {
      renameat2(AT_FDCWD, t.overlay.c_str(), AT_FDCWD, s.overlay.c_str(), RENAME_NOREPLACE);
    } else {
      const uint64_t before = Footprint(t.overlay);
      if (::unlink(t.overlay.c_str()) == 0) Adjust(before, 0);
    }
    return false;
  }
  RemoveMarker(target);
  // A folder moved onto the place of a deleted real folder must not show its entries.
  struct stat real{};
  if (s.isFolder && stat(target.c_str(), &real) == 0 && S_ISDIR(real.st_mode) && !HideRealEntries(target)) return false;
  return true;
}

bool ViewCopy(const std::string& source, const std::string& target) {
  const Entry s = Look(source);
  const Entry t = Look(target);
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

bool ViewMakeFolder(const std::string& viewPath) {
  std::string view = viewPath;
  while (view.size() > 1 && view.back() == '/') view.pop_back();
  const Entry e = Look(view);
  if (e.exists || !PrepareNewEntry(view, e)) return false;
  if (::mkdir(e.overlay.c_str(), 0777) != 0) return false;
  Adjust(0, kEntryBytes);
  struct stat real{};
  const bool realFolderHidden = stat(view.c_str(), &real) == 0 && S_ISDIR(real.st_mode);
  if (realFolderHidden && !HideRealEntries(view)) {
    RemoveOverlayFolder(e.overlay);
    return false;
  }
  RemoveMarker(view);
  return true;
}

bool ViewRemoveFolder(const std::string& viewPath) {
  std::string view = viewPath;
  while (view.size() > 1 && view.back() == '/') view.pop_back();
  const Entry e = Look(view);
  // The title's folder holds the overlay's mirror of it: it stays.
  if (!e.exists || !e.isFolder || view == "/" || view == State().settings.titleFolder) return false;
  std::vector<std::string> names;
  if (!ViewList(view, names)) return false;
  for (const std::string& n : names)
    if (n != "." && n != "..") return false;
  if (e.realVisible && !MakeMarker(view)) return false;
  if (e.inOverlay) return RemoveOverlayFolder(e.overlay);
  return true;
}

bool ViewSetMode(const std::string& viewPath, mode_t mode) {
  const Entry e = Look(viewPath);
  if (!e.exists) return false;
  if (e.isFolder) return true;  // folders keep their modes: the player must write into its own
  if (!e.inOverlay && !CopyUp(viewPath, e)) return false;
  return ::chmod(e.overlay.c_str(), mode) == 0;
}

}  // namespace platform
