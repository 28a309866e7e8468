/*
 * Copies one regular file to a new or truncated target, piece by piece. It refuses sources and
 * targets that are not plain files, and a target that is the source itself. The byte cap is
 * checked against the bytes actually read, and any failure removes the target and leaves the first
 * failure's errno.
 */
#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_descriptor.h"
#include "platform/files.h"

namespace platform {
namespace {

constexpr size_t kPieceBytes = 4096;

}  // namespace

bool CopyFileContents(const std::string& source, const std::string& target, uint64_t maxBytes) {
  // Not blocking: a pipe or device named as the source must not hang the player.
  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat sourceStat{};
  // fstat on the open descriptor checks the very file that will be read.
  if (in.get() < 0 || fstat(in.get(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode)) return false;
  struct stat targetStat{};
  // The same device and inode means the same file under another name or link, and truncating it
  // would destroy the source.
  if (stat(target.c_str(), &targetStat) == 0 &&
      (!S_ISREG(targetStat.st_mode) ||
       (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)))
    return false;

  FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (out.get() < 0) return false;
  bool ok = true;
  int error = 0;
  uint64_t copied = 0;
  char piece[kPieceBytes];
  for (;;) {
    const ssize_t n = ::read(in.get(), piece, sizeof piece);
    // A read cut short by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    // copied never exceeds maxBytes, so the subtraction cannot wrap. With a cap of 10000, two
    // pieces of 4096 pass, and a third of 4096 exceeds the 1808 left.
    if (static_cast<uint64_t>(n) > maxBytes - copied) {
      ok = false;
      error = ENOSPC;
      break;
    }
    copied += static_cast<uint64_t>(n);
    if (Write(out.get(), piece, static_cast<size_t>(n)) != static_cast<size_t>(n)) {
      ok = false;
      break;
    }
  }
  if (ok) {
    const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    futimens(out.get(), times);
  }
  // errno is captured here, before Close and unlink can change it.
  if (!ok && error == 0) error = errno;
  // Close is called first, so it runs even after a failure, and a failed close turns an otherwise
  // good copy into a failure.
  ok = out.Close() && ok;
  if (!ok) {
    ::unlink(target.c_str());
    if (error != 0) errno = error;
  }
  return ok;
}

}  // namespace platform
