/*
 * Closes owned descriptors: reset keeps errno across the close so that earlier failures stay
 * reported, while Close hands back close's own result.
 */
#include "platform/file_descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) {
    const int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  fd_ = fd;
}

bool FileDescriptor::Close() {
  const int fd = release();
  return fd < 0 || ::close(fd) == 0;
}

}  // namespace platform
