// Drive queries: free and total space, and the kind of drive that holds a path.

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/drive_info.h"
#include "player/commands/commands.h"
#include "player/file_paths.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/title_view.h"

namespace zanth {
namespace {

// Sizes of 2 GB and more are stored as the largest number a script can hold.
int32_t ClampedBytes(uint64_t bytes) { return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes); }

void StoreSpace(bool wantFree) {
  const std::string variable = NeedVariable();
  const std::string root = FullPath(NeedNonEmptyParameter());
  platform::DriveSpace space;
  const bool ok = platform::QueryDriveSpace(
      Interp().view.Confined() ? Interp().view.ResolvePath(root, PathUse::kRead) : root, space);
  // A confined title's writes go to its overlay, which is full at its cap.
  if (ok && Interp().view.Confined()) {
    space.freeBytes = std::min(space.freeBytes, Interp().view.Files().FreeBytes());
    space.totalBytes = std::min(space.totalBytes, Interp().view.Confinement().limitBytes);
  }
  StoreNumber(variable, ok ? ClampedBytes(wantFree ? space.freeBytes : space.totalBytes) : 0);
}

void StoreKindTest(platform::DriveKind kind) {
  const std::string variable = NeedVariable();
  const std::string path = FullPath(NeedNonEmptyParameter());
  StoreNumber(variable, platform::DriveKindOf(path) == kind ? 1 : 0);
}

}  // namespace

void Cmd_DRIVEAVAIL() { StoreSpace(true); }
void Cmd_DRIVESIZE() { StoreSpace(false); }
void Cmd_FILECDROM() { StoreKindTest(platform::DriveKind::kCdRom); }
void Cmd_FILEREMOTE() { StoreKindTest(platform::DriveKind::kRemote); }
void Cmd_FILEREMOVABLE() { StoreKindTest(platform::DriveKind::kRemovable); }

}  // namespace zanth
