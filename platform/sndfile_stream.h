#pragma once
// libsndfile's virtual I/O over a descriptor of ours: libsndfile reads,
// writes and seeks through the calls of platform/files.h and never opens a
// path or a descriptor of its own.
//
//   SndfileStream stream{OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0644)};
//   SNDFILE* file = sf_open_virtual(SndfileStreamIo(), SFM_WRITE, &info, &stream);

#include <sndfile.h>

#include <cstdint>

#include "platform/file_descriptor.h"

namespace platform {

// An open file as libsndfile sees it: the descriptor and libsndfile's
// position in it. It must outlive the SNDFILE that uses it (sf_close first).
struct SndfileStream {
  FileDescriptor fd;
  uint64_t position = 0;
};

// The callbacks, with a SndfileStream as the user data.
SF_VIRTUAL_IO* SndfileStreamIo();

}  // namespace platform
