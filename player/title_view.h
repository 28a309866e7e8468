#pragma once
// The player's naming rule: how a file name a script gives becomes the native
// path the system is asked about, and what FILEFULLPATH shows. Every file
// access of the player goes through here, after the Windows-path mapping of
// platform/paths.h.
//
// Ordinary (trusted) mode: a name is mapped by MapPath and used as it stands;
// relative names are taken against the process's current folder.
//
// Confined mode (ZanthScr --confine, player/title_confinement.h): a name
// becomes a view path of the title's file view (platform/file_view.h):
//   - it is made absolute against the view's own current folder, "." and ".."
//     are resolved by text, and each component is matched without regard to
//     case against the merged view (the overlay's entries and the real ones);
//   - the view path is then read, written, listed or changed through the
//     view, whose changes land in the title's overlay.
//
// The player owns one (the interpreter's `view`). Single-threaded.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_view.h"
#include "platform/read_status.h"

namespace zanth {

enum class PathUse { kRead, kWrite };

class TitleView {
 public:
  TitleView();
  ~TitleView();
  TitleView(TitleView&&) noexcept;
  TitleView& operator=(TitleView&&) noexcept;

  // Starts confined mode (until End). The view's current folder is the
  // process's current folder. A failure (and not confined) when the overlay
  // folder cannot be made.
  platform::ReadStatus Confine(const platform::ConfinementSettings& settings);
  void End();
  bool Confined() const { return files_ != nullptr; }
  // Valid only while confined.
  const platform::ConfinementSettings& Confinement() const;
  platform::FileView& Files();

  // The one resolution of a name (any form a script may use: backslashes,
  // drive letters, any letter case, relative or absolute) to the native path
  // to hand to the system.
  //   Trusted: MapPath(name), whatever the use.
  //   Confined, kRead: the overlay's copy when there is one, else the real
  //     path; "" when the name does not exist in the view (deleted, say).
  //   Confined, kWrite: FileView::WritePath of the name's view path.
  // For example an MCI "open" of a sound file uses ResolvePath(name, PathUse::kRead).
  std::string ResolvePath(std::string_view name, PathUse use);

  // ---- Confined mode only: the file layer and the file commands use these. ----

  // The view path of `name` (what FILEFULLPATH shows): mapped, joined to the
  // view's current folder, dots resolved, letter case matched against the
  // merged view. A trailing "/" is kept; "" gives the current folder.
  std::string FullPath(std::string_view name) const;

  // The view's current folder; changing it needs a folder of the view. The
  // process's own current folder never moves while confined.
  const std::string& CurrentFolder() const { return currentFolder_; }
  bool ChangeFolder(const std::string& viewPath);

  // The native folder a started program begins in (FileView::ProgramFolder of
  // the current folder).
  std::string ProgramFolder() const;

  // Opens the file `name` names through the view (FileView::Open).
  platform::FileDescriptor Open(std::string_view name, int flags, bool* inOverlay);

  // Charges growth of an overlay file (FileView::Grow); every byte fits when
  // not confined, as nothing is capped then.
  uint64_t Grow(uint64_t bytes);

 private:
  std::unique_ptr<platform::FileView> files_;  // null when not confined
  std::string currentFolder_;                  // a view path
};

}  // namespace zanth
