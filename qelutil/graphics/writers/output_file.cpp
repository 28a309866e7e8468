/*
 * Creates the temporary file beside the target, tracks the highest byte written and a sticky
 * failure flag, and either renames the file into place or removes it. Create resets any earlier
 * temporary file first. Write and WriteAt extend the file, Finish closes it, and Commit closes and
 * renames, removing the temporary file on failure.
 */
#include "qelutil/graphics/writers/output_file.h"

#include <cstdint>

#include "platform/files.h"

namespace qel::graphics {

bool OutputFile::Create(const std::string& finalPath) {
  Discard();
  final_ = finalPath;
  size_t slash = finalPath.find_last_of('/');
  // "a/b.gif" gives the template "a/.b.gif.XXXXXX", "b.gif" gives "./.b.gif.XXXXXX", and "/b.gif"
  // keeps the folder "/".
  std::string folder = slash == std::string::npos ? "." : finalPath.substr(0, slash == 0 ? 1 : slash);
  std::string base = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  std::string name = folder + "/." + base + ".XXXXXX";
  fd_ = platform::CreateUniqueFile(name, 0644);
  if (!fd_) return false;
  temporary_ = name;
  size_ = 0;
  failed_ = false;
  return true;
}

void OutputFile::Write(const void* data, size_t n) {
  WriteAt(size_, data, n);
}

void OutputFile::WriteAt(uint64_t offset, const void* data, size_t n) {
  // Writing with no open file counts as a failure, so nothing written after Finish is lost
  // silently.
  if (!fd_ || failed_) {
    failed_ = true;
    return;
  }
  if (n == 0) return;
  if (platform::WriteAt(fd_.get(), data, n, offset) != n) {
    failed_ = true;
    return;
  }
  // The size tracks the furthest byte written. Rewriting an earlier region, such as a header,
  // never shrinks it.
  if (offset + n > size_) size_ = offset + n;
}

bool OutputFile::Finish() {
  // A failed close counts as a write error.
  if (!fd_.Close()) failed_ = true;
  return !failed_ && !temporary_.empty();
}

bool OutputFile::Commit() {
  bool ok = Finish();
  if (temporary_.empty()) return false;
  if (ok && platform::Rename(temporary_, final_)) {
    temporary_.clear();
    return true;
  }
  // On a write error or a failed rename, the temporary file is removed and the object is marked
  // failed.
  platform::RemoveFile(temporary_);
  temporary_.clear();
  failed_ = true;
  return false;
}

void OutputFile::Discard() {
  fd_.reset();
  if (!temporary_.empty()) {
    platform::RemoveFile(temporary_);
    temporary_.clear();
  }
}

}  // namespace qel::graphics
