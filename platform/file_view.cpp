#include "platform/file_view.h"

#include <fcntl.h>

#include <cassert>

#include "platform/overlay_fs.h"
#include "platform/path_text.h"
#include "platform/paths.h"

namespace platform {
namespace {

struct ViewState {
  bool confined = false;
  ConfinementSettings settings;
  OverlayFs overlay;
  std::string currentFolder;  // a view path
};

ViewState& State() {
  static ViewState state;
  return state;
}

OverlayFs& Overlay() { return State().overlay; }

std::string WithoutTrailingSlashes(const std::string& viewPath) {
  std::string view = viewPath;
  while (view.size() > 1 && view.back() == '/') view.pop_back();
  return view;
}

// A mapped name made an absolute view path, "." and ".." resolved by text.
std::vector<std::string> ViewComponents(std::string mapped) {
  if (mapped.empty() || mapped.front() != '/') mapped = JoinPath(State().currentFolder, mapped);
  std::vector<std::string> parts;
  for (std::string& part : PathComponents(mapped)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

// The spelling of `part` in the folder `walk` stands in: `part` when it
// exists as written, else the name of the view's entry that matches it
// ignoring case; false (and `walk` past `part` as written) when none does.
bool StepMatchingCase(OverlayFs::Walk& walk, std::string& part) {
  OverlayFs::Walk next = walk;
  next.Step(part);
  if (next.Exists()) {
    walk = std::move(next);
    return true;
  }
  std::vector<std::string> names;
  if (Overlay().List(walk.Here(), names)) {
    for (const std::string& n : names) {
      if (n != "." && n != ".." && EqualsIgnoringCase(n, part)) {
        part = n;
        walk.Step(n);
        return true;
      }
    }
  }
  walk = std::move(next);
  return false;
}

}  // namespace

bool BeginConfinement(const ConfinementSettings& settings) {
  EndConfinement();
  ViewState s;
  s.settings = settings;
  if (!s.overlay.Mount(settings.titleFolder, settings.overlayFolder, settings.limitBytes)) return false;
  const std::string current = CurrentFolder();
  s.currentFolder = current.empty() ? "/" : current;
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
  if (use == PathUse::kRead) return OverlayFs::ReadPathOf(Overlay().Look(view));
  return Overlay().PrepareWrite(view);
}

std::string ViewFullPath(std::string_view name) {
  assert(Confined());
  std::string mapped = NormalizePath(name);
  const bool trailingSlash = mapped.size() > 1 && mapped.back() == '/';
  // Each component that does not exist as written takes the spelling of the
  // view's entry that matches it ignoring case; from the first component that
  // matches nothing on, the rest is kept as written.
  std::string full = "/";
  OverlayFs::Walk walk(Overlay());
  bool matching = true;
  for (std::string& part : ViewComponents(std::move(mapped))) {
    if (matching) matching = StepMatchingCase(walk, part);
    full = JoinPath(full, part);
  }
  if (trailingSlash && full.back() != '/') full += '/';
  return full;
}

const std::string& ViewCurrentFolder() { return State().currentFolder; }

bool ViewChangeFolder(const std::string& viewPath) {
  const std::string view = WithoutTrailingSlashes(viewPath);
  const OverlayEntry e = Overlay().Look(view);
  if (!e.exists || !e.isFolder) return false;
  if (!MayExecute(OverlayFs::ReadPathOf(e))) return false;
  // Only the view's folder moves: the process stays where it started, so
  // nothing the player opens by a relative name follows the script.
  State().currentFolder = view;
  return true;
}

std::string ViewProgramFolder() {
  const ViewState& s = State();
  const OverlayEntry e = Overlay().Look(s.currentFolder);
  const std::string real = e.realVisible ? RealPath(e.real) : std::string();
  const std::string title = RealPath(s.settings.titleFolder);
  const std::optional<FileStatus> status = real.empty() ? std::nullopt : StatusOf(real);
  if (!title.empty() && IsWithinFolder(real, title) && status && status->kind == FileKind::kFolder) return real;
  return title.empty() ? s.settings.titleFolder : title;
}

FileDescriptor ViewOpen(std::string_view name, int flags, bool* inOverlay) {
  return Overlay().Open(ViewFullPath(name), flags, inOverlay);
}

uint64_t ViewGrow(uint64_t bytes) {
  if (!Confined()) return bytes;  // nothing is capped outside confined mode
  return Overlay().Grow(bytes);
}

uint64_t ViewFreeBytes() { return Overlay().FreeBytes(); }

std::optional<FileStatus> ViewStat(const std::string& viewPath) {
  const std::string path = OverlayFs::ReadPathOf(Overlay().Look(viewPath));
  if (path.empty()) return std::nullopt;
  return StatusOf(path);
}

bool ViewList(const std::string& viewFolder, std::vector<std::string>& names) {
  return Overlay().List(Overlay().Look(WithoutTrailingSlashes(viewFolder)), names);
}

bool ViewDelete(const std::string& viewPath) { return Overlay().Delete(viewPath); }

bool ViewRename(const std::string& source, const std::string& target) { return Overlay().Rename(source, target); }

bool ViewCopy(const std::string& source, const std::string& target) { return Overlay().Copy(source, target); }

bool ViewMakeFolder(const std::string& viewPath) { return Overlay().MakeFolder(WithoutTrailingSlashes(viewPath)); }

bool ViewRemoveFolder(const std::string& viewPath) {
  return Overlay().RemoveFolder(WithoutTrailingSlashes(viewPath));
}

bool ViewSetMode(const std::string& viewPath, mode_t mode) { return Overlay().SetMode(viewPath, mode); }

}  // namespace platform
