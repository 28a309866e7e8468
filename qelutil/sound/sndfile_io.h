#pragma once
// libsndfile's virtual I/O over the tools' own files (qel_file.h): libsndfile
// reads, seeks and writes through a QelFile and never opens a path or a
// descriptor of its own, so every file goes through the same open (regular
// files only, never waiting on a pipe) and keeps its error number.

#include <sndfile.h>

#include "qelutil/qel_file.h"

namespace qel::sound {

// What libsndfile's callbacks answer for `file`: its length, a seek
// (SEEK_SET, SEEK_CUR or SEEK_END; -1 for a position before the start) and
// the position.
sf_count_t SndfileLength(QelFile* file);
sf_count_t SndfileSeek(QelFile* file, sf_count_t offset, int whence);
sf_count_t SndfileTell(QelFile* file);

// The callbacks for reading a sound file whose QelFile is the user data
// (sf_open_virtual(SndfileReadIo(), SFM_READ, &info, file)); writes are
// refused. The QelFile stays open until after sf_close.
SF_VIRTUAL_IO* SndfileReadIo();

}  // namespace qel::sound
