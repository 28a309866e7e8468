#pragma once
// A file in memory for the fuzz targets that read through a descriptor: it
// holds the input's bytes and is closed when the object goes.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace fuzzfile {

class MemoryFile {
 public:
  // Positioned at its start; fd() is -1 when it could not be made.
  MemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("fuzz", 0)) {
    if (fd_ < 0) return;
    if ((size && write(fd_, data, size) != static_cast<ssize_t>(size)) || lseek(fd_, 0, SEEK_SET) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace fuzzfile
