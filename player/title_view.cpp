#include "player/title_view.h"

#include <cassert>
#include <vector>

#include "platform/files.h"
#include "platform/overlay_fs.h"
#include "platform/path_text.h"
#include "platform/paths.h"

namespace zanth {
namespace {

std::string WithoutTrailingSlashes(const std::string& viewPath) {
  std::string view = viewPath;
  while (view.size() > 1 && view.back() == '/') view.pop_back();
  return view;
}

// A mapped name made an absolute view path, "." and ".." resolved by text.
std::vector<std::string> ViewComponents(std::string mapped, const std::string& currentFolder) {
  if (mapped.empty() || mapped.front() != '/') mapped = platform::JoinPath(currentFolder, mapped);
  std::vector<std::string> parts;
  for (std::string& part : platform::PathComponents(mapped)) {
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
bool StepMatchingCase(const platform::OverlayFs& overlay, platform::OverlayFs::Walk& walk, std::string& part) {
  platform::OverlayFs::Walk next = walk;
  next.Step(part);
  if (next.Exists()) {
    walk = std::move(next);
    return true;
  }
  if (const auto names = overlay.List(walk.Here())) {
    for (const std::string& n : names.value()) {
      if (n != "." && n != ".." && platform::EqualsIgnoringCase(n, part)) {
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

TitleView::TitleView() = default;
TitleView::~TitleView() = default;
TitleView::TitleView(TitleView&&) noexcept = default;
TitleView& TitleView::operator=(TitleView&&) noexcept = default;

platform::ReadStatus TitleView::Confine(const platform::ConfinementSettings& settings) {
  End();
  auto files = std::make_unique<platform::FileView>();
  if (platform::ReadStatus mounted = files->Mount(settings); !mounted) return mounted;
  const std::string current = platform::CurrentFolder();
  currentFolder_ = current.empty() ? "/" : current;
  files_ = std::move(files);
  return {};
}

void TitleView::End() {
  files_.reset();
  currentFolder_.clear();
}

const platform::ConfinementSettings& TitleView::Confinement() const {
  assert(Confined());
  return files_->Settings();
}

platform::FileView& TitleView::Files() {
  assert(Confined());
  return *files_;
}

std::string TitleView::ResolvePath(std::string_view name, PathUse use) {
  if (!Confined()) return platform::MapPath(name);
  const std::string view = FullPath(name);
  if (use == PathUse::kRead) return files_->ReadPath(view);
  return files_->WritePath(view);
}

std::string TitleView::FullPath(std::string_view name) const {
  assert(Confined());
  std::string mapped = platform::NormalizePath(name);
  const bool trailingSlash = mapped.size() > 1 && mapped.back() == '/';
  // Each component that does not exist as written takes the spelling of the
  // view's entry that matches it ignoring case; from the first component that
  // matches nothing on, the rest is kept as written.
  std::string full = "/";
  const platform::OverlayFs& overlay = files_->Overlay();
  platform::OverlayFs::Walk walk(overlay);
  bool matching = true;
  for (std::string& part : ViewComponents(std::move(mapped), currentFolder_)) {
    if (matching) matching = StepMatchingCase(overlay, walk, part);
    full = platform::JoinPath(full, part);
  }
  if (trailingSlash && full.back() != '/') full += '/';
  return full;
}

bool TitleView::ChangeFolder(const std::string& viewPath) {
  const std::string view = WithoutTrailingSlashes(viewPath);
  if (!files_->IsEnterableFolder(view)) return false;
  // Only the view's folder moves: the process stays where it started, so
  // nothing the player opens by a relative name follows the script.
  currentFolder_ = view;
  return true;
}

std::string TitleView::ProgramFolder() const { return files_->ProgramFolder(currentFolder_); }

platform::FileDescriptor TitleView::Open(std::string_view name, int flags, bool* inOverlay) {
  return files_->Open(FullPath(name), flags, inOverlay);
}

uint64_t TitleView::Grow(uint64_t bytes) {
  if (!Confined()) return bytes;  // nothing is capped outside confined mode
  return files_->Grow(bytes);
}

}  // namespace zanth
