/*
 * Lets libsndfile read a QelFile through virtual I/O, with the handle passed as the user pointer.
 * Length, seek and tell map onto QelFile size and position. Reads go through QelFileRead, and
 * writes report 0 bytes, so the table serves reading only.
 */
#include "qelutil/sound/sndfile_io.h"

namespace qel::sound {
namespace {

QelFile* FileOf(void* user) { return static_cast<QelFile*>(user); }

sf_count_t ReadLength(void* user) { return SndfileLength(FileOf(user)); }
sf_count_t ReadSeek(sf_count_t offset, int whence, void* user) { return SndfileSeek(FileOf(user), offset, whence); }
sf_count_t ReadTell(void* user) { return SndfileTell(FileOf(user)); }

sf_count_t ReadBytes(void* data, sf_count_t count, void* user) {
  return static_cast<sf_count_t>(QelFileRead(FileOf(user), data, static_cast<size_t>(count)));
}

sf_count_t RefuseWrite(const void*, sf_count_t, void*) { return 0; }

}  // namespace

sf_count_t SndfileLength(QelFile* file) { return static_cast<sf_count_t>(QelFileSize(file)); }

sf_count_t SndfileSeek(QelFile* file, sf_count_t offset, int whence) {
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<sf_count_t>(QelFileGetPos(file));
  if (whence == SEEK_END) base = static_cast<sf_count_t>(QelFileSize(file));
  // SEEK_SET keeps base 0. A negative target or a failed move gives -1, otherwise the new absolute
  // position; for example, SEEK_END with offset -10 on a 1000-byte file gives 990.
  if (base + offset < 0 || !QelFileSetPos(file, static_cast<uint64_t>(base + offset))) return -1;
  return base + offset;
}

sf_count_t SndfileTell(QelFile* file) { return static_cast<sf_count_t>(QelFileGetPos(file)); }

SF_VIRTUAL_IO* SndfileReadIo() {
  // One static table is shared by all files, in libsndfile's field order: length, seek, read,
  // write, tell.
  static SF_VIRTUAL_IO io{ReadLength, ReadSeek, ReadBytes, RefuseWrite, ReadTell};
  return &io;
}

}  // namespace qel::sound
