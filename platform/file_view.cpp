/*
 * Implements the confined file view as a thin layer over OverlayFs: each call passes a view path
 * to the overlay, which decides between the real file and the overlay's copy. Mount stores the
 * settings and mounts the overlay that the other calls then use. The stored settings serve
 * ProgramFolder.
 */
#include "platform/file_view.h"

#include "platform/path_text.h"

namespace platform {
namespace {

// Strips trailing slashes but keeps a lone root: "/a/b//" becomes "/a/b", and "/" stays "/".
std::string WithoutTrailingSlashes(const std::string& viewPath) {
  std::string view = viewPath;
  while (view.size() > 1 && view.back() == '/') view.pop_back();
  return view;
}

}  // namespace

ReadStatus FileView::Mount(const ConfinementSettings& settings) {
  settings_ = settings;
  return overlay_.Mount(settings.titleFolder, settings.overlayFolder, settings.limitBytes);
}

std::string FileView::ReadPath(const std::string& viewPath) const {
  return OverlayFs::ReadPathOf(overlay_.Look(viewPath));
}

std::string FileView::WritePath(const std::string& viewPath) { return overlay_.PrepareWrite(viewPath); }

bool FileView::IsEnterableFolder(const std::string& viewPath) const {
  const OverlayEntry e = overlay_.Look(viewPath);
  // Whether a folder can be entered is judged by the execute permission of the folder actually
  // read, whether that is the overlay's copy or the real one.
  return e.exists && e.isFolder && MayExecute(OverlayFs::ReadPathOf(e));
}

std::string FileView::ProgramFolder(const std::string& viewFolder) const {
  const OverlayEntry e = overlay_.Look(viewFolder);
  // Only a real folder that the view still shows counts. Links are resolved, so a folder reached
  // through a link from outside the title fails the within-title test.
  const std::string real = e.realVisible ? RealPath(e.real) : std::string();
  const std::string title = RealPath(settings_.titleFolder);
  const std::optional<FileStatus> status = real.empty() ? std::nullopt : StatusOf(real);
  if (!title.empty() && IsWithinFolder(real, title) && status && status->kind == FileKind::kFolder) return real;
  // When the title folder itself cannot be resolved, the configured path is returned as given.
  return title.empty() ? settings_.titleFolder : title;
}

FileDescriptor FileView::Open(const std::string& viewPath, int flags, bool* inOverlay) {
  return overlay_.Open(viewPath, flags, inOverlay);
}

uint64_t FileView::Grow(uint64_t bytes) { return overlay_.Grow(bytes); }

uint64_t FileView::FreeBytes() const { return overlay_.FreeBytes(); }

std::optional<FileStatus> FileView::Stat(const std::string& viewPath) const {
  const std::string path = ReadPath(viewPath);
  if (path.empty()) return std::nullopt;
  return StatusOf(path);
}

bool FileView::List(const std::string& viewFolder, std::vector<std::string>& names) const {
  // List, MakeFolder and RemoveFolder strip trailing slashes, so "/data/" names the same folder as
  // "/data".
  ReadResult<std::vector<std::string>> listed = overlay_.List(overlay_.Look(WithoutTrailingSlashes(viewFolder)));
  // On failure `names` is emptied rather than left holding older contents.
  names = listed ? listed.take() : std::vector<std::string>();
  return listed.ok();
}

bool FileView::Delete(const std::string& viewPath) { return overlay_.Delete(viewPath); }

bool FileView::Rename(const std::string& source, const std::string& target) {
  return overlay_.Rename(source, target);
}

bool FileView::Copy(const std::string& source, const std::string& target) { return overlay_.Copy(source, target); }

bool FileView::MakeFolder(const std::string& viewPath) {
  return overlay_.MakeFolder(WithoutTrailingSlashes(viewPath));
}

bool FileView::RemoveFolder(const std::string& viewPath) {
  return overlay_.RemoveFolder(WithoutTrailingSlashes(viewPath));
}

bool FileView::SetMode(const std::string& viewPath, mode_t mode) { return overlay_.SetMode(viewPath, mode); }

}  // namespace platform
