#pragma once
// What kind of drive holds a path, and how much room it has.
//
// The old system named drives by letter and asked the drive for its type; here
// a "drive" is the file system that holds the path. Its kind comes from the
// mount table (/proc/self/mounts): the mount with the longest mount point that
// contains the path decides. Optical file systems and /dev/sr* devices are
// CD-ROM drives, network file systems are remote, and a block device whose
// disk reports itself removable (/sys/class/block/<disk>/removable) is
// removable. Everything else is fixed.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class DriveKind { kFixed, kRemovable, kRemote, kCdRom };

// The kind of drive that holds `absolutePath` (a native absolute path; it
// need not exist, its nearest existing parent is used). kFixed when the
// mount table cannot be read.
DriveKind DriveKindOf(const std::string& absolutePath);

// The same decision over a given mount table text (the format of
// /proc/self/mounts, with octal escapes such as "\040" for blanks) and a given
// sysfs block folder (normally "/sys/class/block"); used by tests.
DriveKind DriveKindFromMounts(std::string_view mountsText, std::string_view absolutePath,
                              const std::string& sysBlockFolder);

struct DriveSpace {
  uint64_t freeBytes = 0;   // bytes an ordinary user may still write
  uint64_t totalBytes = 0;
};

// Space of the file system that holds `path` (native). False when the
// system cannot tell (the path does not exist, and so on).
bool QueryDriveSpace(const std::string& path, DriveSpace& out);

}  // namespace platform
