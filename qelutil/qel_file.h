#pragma once
// Buffered binary files: little-endian values, 64-bit positions, bit-level
// writing, and a sticky write-error flag.
//
// Every failed or short write (a full disk included) sets the handle's write
// error flag, which stays set until the file is closed; callers test it once
// per unit of work (QelFileWriteError) instead of after every call. Writes
// after an error are dropped. Reads past the end return what there is (the
// Get* calls give 0 for missing bytes).
//
// Bits are written least significant first (bit k of the stream is bit k mod 8
// of byte k div 8), as the decoder reads them. Bits and bytes share one
// stream: any byte-level call (write, read, seek, position, size, close) first
// ends the partial byte, padding it with zero bits, exactly as
// QelFileByteAlign does.
//
// A handle is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qel {

struct QelFile;

// Open modes of QelFileOpen.
inline constexpr int kQelFileRead = 250;       // read an existing file
inline constexpr int kQelFileReadWrite = 251;  // read and write in place

// Opens an existing regular file; `bufferSize` 0 picks a default. Nothing on
// failure (errno tells why: EISDIR for a folder, ENODEV for a pipe or device,
// which is never waited on).
QelFile* QelFileOpen(size_t bufferSize, std::string_view name, int mode);

// Creates (or truncates) a file for writing (and reading back). Nothing on
// failure (errno tells why).
QelFile* QelFileCreate(size_t bufferSize, std::string_view name);

// Flushes and closes; false when any write failed (the flag was set, or the
// final flush or close failed), with errno set to the reason of the first
// failure. Accepts nullptr.
bool QelFileClose(QelFile* file);

// Closes the file and deletes it. Accepts nullptr.
void QelFileCloseAndDelete(QelFile* file);

const std::string& QelFileName(const QelFile* file);

// Reads up to `size` bytes; returns the number read (short at the end).
size_t QelFileRead(QelFile* file, void* data, size_t size);
// Writes `size` bytes; returns the number written (all, or 0 once the error flag is set).
size_t QelFileWrite(QelFile* file, const void* data, size_t size);

uint8_t QelFileGet8(QelFile* file);
uint16_t QelFileGet16(QelFile* file);
uint32_t QelFileGet32(QelFile* file);
void QelFilePut8(QelFile* file, uint8_t v);
void QelFilePut16(QelFile* file, uint16_t v);
void QelFilePut32(QelFile* file, uint32_t v);
// Writes `count` zero bytes.
void QelFilePutZeros(QelFile* file, uint64_t count);

// Byte position of the next read or write.
uint64_t QelFileGetPos(QelFile* file);
// Moves to a byte position (beyond the end is allowed for writing). False on failure.
bool QelFileSetPos(QelFile* file, uint64_t position);
// Size of the file in bytes, unwritten buffered bytes included.
uint64_t QelFileSize(QelFile* file);
// True when no byte is left to read.
bool QelFileAtEnd(QelFile* file);

// Reads one text line (ending at LF or the end of the file; a CR before the LF
// is dropped). Characters beyond `maxChars` are read and dropped. False, with
// `line` empty, when the file was already at its end.
bool QelFileGetLine(QelFile* file, std::string& line, size_t maxChars);

// Appends the `count` low bits of `bits` (count 0..32), first bit lowest.
void QelFilePutBits(QelFile* file, uint32_t bits, int count);
// Ends a partial byte with zero bits.
void QelFileByteAlign(QelFile* file);

// The sticky write error flag.
bool QelFileWriteError(const QelFile* file);

// Why the first failed write failed (an errno value); 0 while none failed.
int QelFileErrorNumber(const QelFile* file);

// Owns a handle: closes it when it goes out of scope.
struct QelFileCloser {
  void operator()(QelFile* file) const { QelFileClose(file); }
};
using QelFilePtr = std::unique_ptr<QelFile, QelFileCloser>;

// A bit sink over a QelFile, for the writers that take any bit output.
class QelFileBits {
 public:
  explicit QelFileBits(QelFile* file) : file_(file) {}
  void PutBits(uint32_t bits, int count) { QelFilePutBits(file_, bits, count); }

 private:
  QelFile* file_;
};

}  // namespace qel
