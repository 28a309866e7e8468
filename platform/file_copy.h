#pragma once
// Copying one file, as FILECOPY does it.

#include <cstdint>
#include <string>

namespace platform {

// Copies the native file `source` to `target` in 4096-byte pieces: the target
// is created anew (or truncated) and gets the source's access and change
// times. Fails, leaving the target untouched, when the source cannot be read
// or is no plain file (a folder, a pipe, a device), when the target exists as
// anything but a plain file, or when the target is the source itself (the
// same file under any name); a target left incomplete by a failure is deleted.
// The bytes are counted as they are copied, whatever size the source claims
// (files of /proc report 0 and some never end): a source longer than
// `maxBytes` fails with errno ENOSPC, as on a full disk.
bool CopyFileContents(const std::string& source, const std::string& target, uint64_t maxBytes = UINT64_MAX);

}  // namespace platform
