/*
 * Implements libsndfile's virtual I/O callbacks over a SndfileStream passed as the user data. Each
 * call reads or writes at the stream's own position through platform/files.h and moves that
 * position itself.
 */
#include "platform/sndfile_stream.h"

#include <cstdio>
#include <optional>

#include "platform/files.h"

namespace platform {
namespace {

SndfileStream& StreamOf(void* user) { return *static_cast<SndfileStream*>(user); }

sf_count_t Length(void* user) {
  const std::optional<FileStatus> st = StatusOfOpenFile(StreamOf(user).fd.get());
  return st ? static_cast<sf_count_t>(st->size) : -1;
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  SndfileStream& s = StreamOf(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<sf_count_t>(s.position);
  // SEEK_END takes the size from the open file's status, which is -1 when that fails.
  if (whence == SEEK_END) base = Length(user);
  // A failed size or a target before 0 returns -1 and leaves position as it was: at 100, SEEK_CUR
  // -150 fails.
  if (base < 0 || base + offset < 0) return -1;
  s.position = static_cast<uint64_t>(base + offset);
  return base + offset;
}

sf_count_t Read(void* data, sf_count_t count, void* user) {
  SndfileStream& s = StreamOf(user);
  const size_t got = ReadAt(s.fd.get(), data, static_cast<size_t>(count), s.position);
  // Advances by the bytes actually read, so a short read at the end leaves position there.
  s.position += got;
  return static_cast<sf_count_t>(got);
}

sf_count_t Write(const void* data, sf_count_t count, void* user) {
  SndfileStream& s = StreamOf(user);
  const size_t put = WriteAt(s.fd.get(), data, static_cast<size_t>(count), s.position);
  s.position += put;
  return static_cast<sf_count_t>(put);
}

sf_count_t Tell(void* user) { return static_cast<sf_count_t>(StreamOf(user).position); }

}  // namespace

SF_VIRTUAL_IO* SndfileStreamIo() {
  static SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  return &io;
}

}  // namespace platform
