/*
 * Buffered file access with one buffer that holds either read-ahead or pending writes, plus an
 * LSB-first bit writer. Reads refill at `start`, and writes go out with positional WriteAt at
 * `start`, so a seek only has to flush and move the window. EnterWriting and EnterReading switch
 * the buffer's meaning. Settle pads any partial bit byte before byte-level calls. Write errors are
 * sticky, keep the first errno, and are reported by QelFileClose or QelFileErrorNumber.
 */
#include "qelutil/qel_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace qel {

// The buffer holds either bytes read from the file (reading: [start, start +
// length), next byte at `at`) or bytes still to be written (writing: they
// belong at [start, start + at)). The position is always start + at.
struct QelFile {
  platform::FileDescriptor fd;
  std::string name;
  // True only for kQelFileReadWrite opens and QelFileCreate. Writing to any other file records
  // EBADF.
  bool writable = false;
  bool writing = false;
  // Once set, it stays set: later bytes are discarded, but positions still advance.
  bool writeError = false;
  int writeErrno = 0;     // why the first failed write failed
  std::vector<uint8_t> buffer;
  uint64_t start = 0;
  size_t length = 0;
  size_t at = 0;
  uint64_t bitBuffer = 0;  // pending bits, first bit lowest
  int bitCount = 0;        // below 8 between calls
};

namespace {

// A requested size of 0 means 64 KiB; any other size is raised to at least 4096, so 1000 becomes
// 4096.
constexpr size_t kDefaultBuffer = 65536;
constexpr size_t kMinBuffer = 4096;

QelFile* Make(platform::FileDescriptor fd, std::string_view name, size_t bufferSize, bool writable) {
  auto* f = new QelFile;
  f->fd = std::move(fd);
  f->name = std::string(name);
  f->writable = writable;
  f->buffer.resize(bufferSize == 0 ? kDefaultBuffer : std::max(bufferSize, kMinBuffer));
  return f;
}

bool WriteAll(QelFile* f, const uint8_t* data, size_t size, uint64_t offset) {
  // A partial write counts as a failure, and only the first failure's errno is kept.
  size_t done = platform::WriteAt(f->fd.get(), data, size, offset);
  // A pipe or device has no offsets: its bytes go where it stands.
  if (done == 0 && size > 0 && errno == ESPIPE) done = platform::Write(f->fd.get(), data, size);
  if (done == size) return true;
  if (f->writeErrno == 0) f->writeErrno = errno;
  return false;
}

// Writes out pending bytes. The position is unchanged.
void FlushWrites(QelFile* f) {
  if (!f->writing || f->at == 0) return;
  // After an error the bytes are dropped, but `start` still advances, so the offsets of later
  // writes stay right.
  if (!f->writeError && !WriteAll(f, f->buffer.data(), f->at, f->start)) f->writeError = true;
  f->start += f->at;
  f->at = 0;
  f->length = 0;
}

// Declared ahead because Settle and EmitPartialByte call each other through PutByteRaw.
void EmitPartialByte(QelFile* f);

void EnterWriting(QelFile* f) {
  if (f->writing) return;
  // Unread read-ahead is discarded: the logical position start + at becomes the new start, so
  // writes land where the caller stands.
  f->start += f->at;
  f->at = 0;
  f->length = 0;
  f->writing = true;
}

void EnterReading(QelFile* f) {
  if (!f->writing) return;
  // Pending bytes reach the file first, so a read at those offsets sees them.
  FlushWrites(f);
  f->writing = false;
}

// Byte-level calls end any partial byte first.
void Settle(QelFile* f) {
  if (f->bitCount > 0) EmitPartialByte(f);
}

void PutByteRaw(QelFile* f, uint8_t b) {
  if (!f->writable) {
    f->writeError = true;
    if (f->writeErrno == 0) f->writeErrno = EBADF;
    return;
  }
  EnterWriting(f);
  if (f->at == f->buffer.size()) FlushWrites(f);
  f->buffer[f->at++] = b;
}

void EmitPartialByte(QelFile* f) {
  // The leftover bits sit at the low end, and the high bits are zero: three pending bits 101
  // become the byte 0x05.
  const uint8_t b = static_cast<uint8_t>(f->bitBuffer);
  f->bitBuffer = 0;
  f->bitCount = 0;
  PutByteRaw(f, b);
}

bool Refill(QelFile* f) {
  // `start` moves past the consumed bytes before reading. A ReadAt that returns no bytes leaves
  // length 0 and returns false.
  f->start += f->at;
  f->at = 0;
  f->length = 0;
  f->length = platform::ReadAt(f->fd.get(), f->buffer.data(), f->buffer.size(), f->start);
  return f->length > 0;
}

}  // namespace

QelFile* QelFileOpen(size_t bufferSize, std::string_view name, int mode) {
  // Any mode other than kQelFileReadWrite opens read-only.
  const bool writable = mode == kQelFileReadWrite;
  const std::string path(name);
  // Not blocking: a named pipe or a device given as the file must not hold
  // the tool; only a regular file is kept.
  platform::FileDescriptor fd = platform::OpenFile(path, (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY);
  if (!fd) return nullptr;
  const std::optional<platform::FileStatus> st = platform::StatusOfOpenFile(fd.get());
  if (!st || st->kind != platform::FileKind::kFile) {
    fd.reset();
    // Folders give EISDIR; pipes, devices and other non-regular files give ENODEV.
    errno = st && st->kind == platform::FileKind::kFolder ? EISDIR : ENODEV;
    return nullptr;
  }
  // The file is known to be regular at this point, so normal blocking reads follow.
  platform::MakeBlocking(fd.get());
  return Make(std::move(fd), name, bufferSize, writable);
}

QelFile* QelFileCreate(size_t bufferSize, std::string_view name) {
  const std::string path(name);
  // An existing file is truncated to zero.
  platform::FileDescriptor fd = platform::OpenFile(path, O_RDWR | O_CREAT | O_TRUNC);
  if (!fd) return nullptr;
  return Make(std::move(fd), name, bufferSize, true);
}

bool QelFileClose(QelFile* f) {
  if (!f) return true;
  // The partial bit byte is padded and written before the final flush.
  Settle(f);
  FlushWrites(f);
  bool ok = !f->writeError;
  int reason = f->writeErrno;
  // A failed close counts only for writable files. A write error's errno takes precedence over the
  // close's.
  if (!f->fd.Close() && f->writable) {
    if (ok) reason = errno;
    ok = false;
  }
  delete f;
  if (!ok) errno = reason ? reason : EIO;
  return ok;
}

void QelFileCloseAndDelete(QelFile* f) {
  if (!f) return;
  const std::string name = f->name;
  // Pending bytes would only be written to be deleted.
  f->at = 0;
  f->bitCount = 0;
  QelFileClose(f);
  platform::RemoveFile(name);
}

const std::string& QelFileName(const QelFile* f) { return f->name; }

size_t QelFileRead(QelFile* f, void* data, size_t size) {
  Settle(f);
  EnterReading(f);
  auto* out = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    // Stops short at the end of the file, so the count can be below `size`.
    if (f->at == f->length && !Refill(f)) break;
    const size_t n = std::min(size - done, f->length - f->at);
    std::memcpy(out + done, f->buffer.data() + f->at, n);
    f->at += n;
    done += n;
  }
  return done;
}

size_t QelFileWrite(QelFile* f, const void* data, size_t size) {
  if (!f->writable) {
    f->writeError = true;
    if (f->writeErrno == 0) f->writeErrno = EBADF;
    return 0;
  }
  Settle(f);
  EnterWriting(f);
  const auto* in = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    // All of `data` is buffered, flushing each time the buffer fills.
    if (f->at == f->buffer.size()) FlushWrites(f);
    const size_t n = std::min(size - done, f->buffer.size() - f->at);
    std::memcpy(f->buffer.data() + f->at, in + done, n);
    f->at += n;
    done += n;
  }
  // After any write error, including an earlier one, the result is 0.
  return f->writeError ? 0 : size;
}

uint8_t QelFileGet8(QelFile* f) {
  uint8_t b[1] = {0};
  // A short read leaves the zero fill in place: Get16 with only 0x7f left returns 0x007f.
  QelFileRead(f, b, 1);
  return b[0];
}

uint16_t QelFileGet16(QelFile* f) {
  uint8_t b[2] = {0, 0};
  QelFileRead(f, b, 2);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t QelFileGet32(QelFile* f) {
  uint8_t b[4] = {0, 0, 0, 0};
  QelFileRead(f, b, 4);
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

void QelFilePut8(QelFile* f, uint8_t v) { QelFileWrite(f, &v, 1); }

void QelFilePut16(QelFile* f, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  QelFileWrite(f, b, 2);
}

void QelFilePut32(QelFile* f, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  QelFileWrite(f, b, 4);
}

void QelFilePutZeros(QelFile* f, uint64_t count) {
  // Zeros are written in 4096-byte chunks, so large counts need no big allocation.
  static const uint8_t zeros[4096] = {};
  while (count > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, sizeof zeros));
    QelFileWrite(f, zeros, n);
    count -= n;
  }
}

uint64_t QelFileGetPos(QelFile* f) {
  Settle(f);
  return f->start + f->at;
}

bool QelFileSetPos(QelFile* f, uint64_t position) {
  Settle(f);
  // Inside the read window only `at` moves. For start 8192 and length 65536, SetPos(10000) sets at
  // = 1808.
  if (!f->writing && position >= f->start && position <= f->start + f->length) {
    f->at = static_cast<size_t>(position - f->start);
    return true;
  }
  // Anywhere else the window is emptied at the new position; positions past the end are accepted,
  // and the result is always true.
  FlushWrites(f);
  f->writing = false;
  f->start = position;
  f->at = 0;
  f->length = 0;
  return true;
}

uint64_t QelFileSize(QelFile* f) {
  Settle(f);
  const std::optional<platform::FileStatus> st = platform::StatusOfOpenFile(f->fd.get());
  uint64_t size = st ? st->size : 0;
  // Pending bytes not yet written can reach past the size on disk.
  if (f->writing) size = std::max(size, f->start + f->at);
  return size;
}

bool QelFileAtEnd(QelFile* f) {
  Settle(f);
  // Unread read-ahead answers without asking the system for the size.
  if (!f->writing && f->at < f->length) return false;
  return QelFileGetPos(f) >= QelFileSize(f);
}

// Reads up to '\n', which is consumed but not stored, and drops a final '\r'. Characters past
// maxChars are consumed but not kept: "abc\n" with maxChars 1 gives "a". Returns false only when
// no byte at all could be read.
bool QelFileGetLine(QelFile* f, std::string& line, size_t maxChars) {
  line.clear();
  Settle(f);
  EnterReading(f);
  bool any = false;
  for (;;) {
    if (f->at == f->length && !Refill(f)) break;
    any = true;
    const char c = static_cast<char>(f->buffer[f->at++]);
    if (c == '\n') break;
    if (line.size() < maxChars) line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

void QelFilePutBits(QelFile* f, uint32_t bits, int count) {
  if (count <= 0) return;
  // Only the low `count` bits are kept. The buffer holds under 8 bits between calls, so adding up
  // to 32 fits in 64.
  if (count < 32) bits &= (1u << count) - 1;
  // New bits go above the pending ones: PutBits(0b101, 3) then PutBits(0b11, 2) leaves 0b11101
  // with 5 bits.
  f->bitBuffer |= uint64_t{bits} << f->bitCount;
  f->bitCount += count;
  while (f->bitCount >= 8) {
    const uint8_t b = static_cast<uint8_t>(f->bitBuffer);
    f->bitBuffer >>= 8;
    f->bitCount -= 8;
    // The fast path applies only while already writing with room in the buffer. Otherwise
    // PutByteRaw switches mode, flushes, and checks that the file is writable.
    if (f->writing && f->at < f->buffer.size()) {
      f->buffer[f->at++] = b;
    } else {
      PutByteRaw(f, b);
    }
  }
}

void QelFileByteAlign(QelFile* f) { Settle(f); }

bool QelFileWriteError(const QelFile* f) { return f->writeError; }

// EIO stands in when an error was flagged without an errno.
int QelFileErrorNumber(const QelFile* f) { return f->writeError ? (f->writeErrno ? f->writeErrno : EIO) : 0; }

}  // namespace qel
