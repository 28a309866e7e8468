#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded (written data may fail here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

constexpr size_t kPieceBytes = 4096;

bool WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool CopyFileContents(const std::string& source, const std::string& target, uint64_t maxBytes) {
  // Not blocking: a pipe or device named as the source must not hang the player.
  Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat sourceStat{};
  if (in.get() < 0 || fstat(in.get(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode)) return false;
  struct stat targetStat{};
  if (stat(target.c_str(), &targetStat) == 0 &&
      (!S_ISREG(targetStat.st_mode) ||
       (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)))
    return false;

  Descriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (out.get() < 0) return false;
  bool ok = true;
  int error = 0;
  uint64_t copied = 0;
  char piece[kPieceBytes];
  for (;;) {
    const ssize_t n = ::read(in.get(), piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (static_cast<uint64_t>(n) > maxBytes - copied) {
      ok = false;
      error = ENOSPC;
      break;
    }
    copied += static_cast<uint64_t>(n);
    if (!WriteAll(out.get(), piece, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  if (ok) {
    const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    futimens(out.get(), times);
  }
  if (!ok && error == 0) error = errno;
  ok = out.Close() && ok;
  if (!ok) {
    ::unlink(target.c_str());
    if (error != 0) errno = error;
  }
  return ok;
}

}  // namespace platform
