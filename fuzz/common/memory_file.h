#pragma once
// A file in memory for the fuzz targets that read through a descriptor: it
// holds the input's bytes and is closed when the object goes.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

#include "platform/file_descriptor.h"
#include "platform/files.h"

namespace fuzzfile {

class MemoryFile {
 public:
  // Positioned at its start; fd() is -1 when it could not be made.
  MemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("fuzz", 0)) {
    if (fd_ && platform::Write(fd_.get(), data, size) != size) fd_.reset();
    if (fd_ && !platform::SetFilePosition(fd_.get(), 0)) fd_.reset();
  }
  int fd() const { return fd_.get(); }

 private:
  platform::FileDescriptor fd_;
};

}  // namespace fuzzfile
