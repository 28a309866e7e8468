/*
 * Tells what kind of drive holds a path by finding the mount that covers it in the kernel's mount
 * table. It first checks the file-system type and device name, then the disk's removable flag in
 * sysfs. It also reports free and total bytes through statvfs. DriveKindOf resolves the path to
 * its nearest existing ancestor and passes the live mount text and sysfs folder to
 * DriveKindFromMounts.
 */
#include "platform/drive_info.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace platform {
namespace {

struct MountEntry {
  std::string device;
  std::string mountPoint;
  std::string fsType;
};

// Undoes the octal escapes ("\040", "\011", "\012", "\134") of the mount table.
std::string Unescape(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // An escape needs three octal digits after the backslash, the first 0 to 3 so the value fits a
    // byte; "\040" gives 4*8 = 32, a blank. A backslash without them is kept as it is.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

std::vector<MountEntry> ParseMounts(std::string_view text) {
  std::vector<MountEntry> mounts;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Only the first three blank-separated fields (device, mount point, type) are kept; a line
    // with fewer, blank lines included, is skipped.
    std::string fields[3];
    size_t f = 0, i = 0;
    while (f < 3 && i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      if (i > start) fields[f++] = Unescape(line.substr(start, i - start));
    }
    if (f == 3) mounts.push_back({fields[0], fields[1], fields[2]});
  }
  return mounts;
}

// True when `mountPoint` is `path` or one of its parent folders.
bool Contains(std::string_view mountPoint, std::string_view path) {
  // Below the root, the prefix must end at a slash, so "/mnt/a" holds "/mnt/a/b" but not
  // "/mnt/ab".
  if (mountPoint == "/") return !path.empty() && path.front() == '/';
  if (path.substr(0, mountPoint.size()) != mountPoint) return false;
  return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

bool IsRemoteFsType(std::string_view type) {
  static constexpr std::string_view kRemote[] = {
      "nfs", "nfs4", "cifs", "smbfs", "smb3", "ncpfs", "afs", "9p", "ceph", "coda",
      "fuse.sshfs", "sshfs", "glusterfs", "fuse.glusterfs", "davfs", "fuse.davfs2", "fuse.rclone"};
  for (std::string_view r : kRemote)
    if (type == r) return true;
  return false;
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  // Reads up to the first NUL byte, which for a text file is all of it; a missing file gives an
  // empty string.
  std::getline(in, text, '\0');
  return text;
}

// The disk's removable flag for a device node such as /dev/sdb1: the disk is
// the device itself or, for a partition, the folder above it in sysfs.
bool DeviceIsRemovable(const std::string& device, const std::string& sysBlockFolder) {
  // Only /dev nodes have a sysfs entry; links such as /dev/disk/by-uuid names are resolved to the
  // real node first, and a path that cannot be resolved keeps its own name.
  if (device.rfind("/dev/", 0) != 0) return false;
  std::string node = device;
  if (char* real = realpath(device.c_str(), nullptr)) {
    node = real;
    free(real);
  }
  const std::string name = node.substr(node.rfind('/') + 1);
  if (name.empty()) return false;
  std::string entry = sysBlockFolder + "/" + name;
  struct stat st{};
  // A partition's folder holds a "partition" file, and the removable flag sits on its disk, one
  // folder up; the flag counts as set when its text starts with "1".
  if (stat((entry + "/partition").c_str(), &st) == 0) entry += "/..";
  return ReadSmallFile(entry + "/removable").rfind('1', 0) == 0;
}

// The nearest existing folder or file at or above `path`, resolved.
std::string ExistingResolved(std::string path) {
  while (!path.empty()) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      std::string r(real);
      free(real);
      return r;
    }
    const size_t slash = path.rfind('/');
    // Drops one component at a time; a path with no slash, or whose only slash is the first
    // character, ends at the root.
    if (slash == std::string::npos || slash == 0) return "/";
    path.resize(slash);
  }
  return "/";
}

}  // namespace

DriveKind DriveKindFromMounts(std::string_view mountsText, std::string_view absolutePath,
                              const std::string& sysBlockFolder) {
  const MountEntry* best = nullptr;
  std::vector<MountEntry> mounts = ParseMounts(mountsText);
  // Later mounts hide earlier ones on the same point, so the last longest wins.
  for (const MountEntry& m : mounts)
    if (Contains(m.mountPoint, absolutePath) && (!best || m.mountPoint.size() >= best->mountPoint.size()))
      best = &m;
  // A path that no mount covers, such as a relative one, counts as fixed.
  if (!best) return DriveKind::kFixed;
  const std::string& type = best->fsType;
  const std::string& dev = best->device;
  if (type == "iso9660" || type == "udf" || dev.rfind("/dev/sr", 0) == 0 || dev.rfind("/dev/scd", 0) == 0)
    return DriveKind::kCdRom;
  // A device beginning with "//" is a network share even when its type is not in the list.
  if (IsRemoteFsType(type) || dev.rfind("//", 0) == 0) return DriveKind::kRemote;
  if (DeviceIsRemovable(dev, sysBlockFolder)) return DriveKind::kRemovable;
  return DriveKind::kFixed;
}

DriveKind DriveKindOf(const std::string& absolutePath) {
  const std::string mounts = ReadSmallFile("/proc/self/mounts");
  if (mounts.empty()) return DriveKind::kFixed;
  return DriveKindFromMounts(mounts, ExistingResolved(absolutePath), "/sys/class/block");
}

bool QueryDriveSpace(const std::string& path, DriveSpace& out) {
  struct statvfs vfs{};
  if (path.empty() || statvfs(path.c_str(), &vfs) != 0) return false;
  // The block counts are in f_frsize units; when that is zero, f_bsize is used. f_bavail counts
  // only the blocks open to unprivileged users, so freeBytes can be less than the raw free space.
  const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  out.freeBytes = static_cast<uint64_t>(vfs.f_bavail) * unit;
  out.totalBytes = static_cast<uint64_t>(vfs.f_blocks) * unit;
  return true;
}

}  // namespace platform
