/*
 * Gives the player a fixed table of open files, each record owned by its slot, with one lazily
 * allocated buffer serving either reading or writing at a time. The logical position is always
 * bufferStart + position; ToReading and ToWriting move bufferStart up to it, so a transfer in the
 * other direction starts there. All writes go through WriteAt, which for a confined title's
 * overlay file first trims the count to the growth the view grants. Records are reached by pointer
 * or slot number, and closing one frees the slot.
 */
#include "player/file_layer.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "decoder/allocator.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "player/interpreter.h"
#include "player/title_view.h"

namespace zanth {

struct BufferDeleter {
  void operator()(uint8_t* p) const { ZanthFree(p); }
};

// In reading mode buffer bytes position..fill are file bytes from bufferStart on; in writing mode
// bytes 0..position wait to be written at bufferStart.
struct BufferedFile {
  platform::FileDescriptor handle;
  bool error = false;
  std::string name;
  std::unique_ptr<uint8_t, BufferDeleter> buffer;  // allocated at the first transfer
  uint32_t capacity = kFileBufferBytes;
  uint32_t fill = 0;         // valid bytes in the buffer (reading)
  uint32_t position = 0;     // next byte in the buffer; while writing, the pending bytes
  uint64_t bufferStart = 0;  // file offset of the buffer's first byte
  // Stays unknown until FileCreate sets 0 or FileLength asks the system; NoteExtent only raises a
  // known size.
  uint64_t size = kUnknownSize;
  bool writing = false;
  bool wroteSinceSync = false;
  bool inOverlay = false;  // a confined title's file: growth counts against the overlay's cap
  int slot = -1;

  static constexpr uint64_t kUnknownSize = ~uint64_t{0};
};

namespace {

std::array<std::unique_ptr<BufferedFile>, kFileSlotCount>& Slots() {
  static std::array<std::unique_ptr<BufferedFile>, kFileSlotCount> slots;
  return slots;
}

int FreeSlot() {
  auto& slots = Slots();
  for (int i = 0; i < kFileSlotCount; ++i)
    if (!slots[i]) return i;
  return -1;
}

BufferedFile* OpenInSlot(uint32_t bufferSize, const std::string& name, int flags) {
  const int slot = FreeSlot();
  if (slot < 0) {
    errno = EMFILE;
    return nullptr;
  }
  // Opened without blocking so that a named pipe without a writer cannot
  // hang the player; transfers block as usual afterwards.
  bool inOverlay = false;
  platform::FileDescriptor fd = Interp().view.Confined()
                                    ? Interp().view.Open(name, flags | O_CLOEXEC | O_NONBLOCK, &inOverlay)
                                    : platform::OpenFile(platform::MapPath(name), flags | O_NONBLOCK);
  if (!fd) return nullptr;
  platform::MakeBlocking(fd.get());
  const std::optional<platform::FileStatus> st = platform::StatusOfOpenFile(fd.get());
  // A failed status is treated like a folder: the descriptor is dropped and errno says EISDIR.
  if (!st || st->kind == platform::FileKind::kFolder) {
    fd.reset();
    errno = EISDIR;
    return nullptr;
  }
  auto file = std::make_unique<BufferedFile>();
  file->handle = std::move(fd);
  file->inOverlay = inOverlay;
  // Only the kept name is cut; the file was opened with the full one.
  file->name = name.substr(0, 127);
  file->capacity = bufferSize > 0 ? bufferSize : kFileBufferBytes;
  file->slot = slot;
  Slots()[slot] = std::move(file);
  return Slots()[slot].get();
}

bool EnsureBuffer(BufferedFile* f) {
  if (f->buffer) return true;
  // A file opened and closed without a transfer never takes a buffer; a failed allocation sets the
  // error flag.
  f->buffer.reset(static_cast<uint8_t*>(ZanthAlloc(f->capacity)));
  if (!f->buffer) f->error = true;
  return f->buffer != nullptr;
}

// The part of a write of `count` bytes at `offset` that the overlay's cap
// lets through; the growth of the file is charged.
size_t CappedCount(BufferedFile* f, size_t count, uint64_t offset) {
  const std::optional<platform::FileStatus> st = platform::StatusOfOpenFile(f->handle.get());
  if (!st) return 0;
  const uint64_t size = st->size;
  const uint64_t end = offset + count;
  if (end <= size) return count;
  const uint64_t growth = end - size;
  const uint64_t granted = Interp().view.Grow(growth);
  // Example: size 100, 50 bytes at 80 need growth 30; if the view grants 10, allowedEnd is 110 and
  // 30 of the 50 bytes are let through.
  if (granted == growth) return count;
  const uint64_t allowedEnd = size + granted;
  return allowedEnd > offset ? static_cast<size_t>(allowedEnd - offset) : 0;
}

// Writes `count` bytes at `offset`; returns the bytes written.
size_t WriteAt(BufferedFile* f, const uint8_t* data, size_t count, uint64_t offset) {
  const size_t allowed = f->inOverlay ? CappedCount(f, count, offset) : count;
  const size_t done = platform::WriteAt(f->handle.get(), data, allowed, offset);
  // Compared with count, not allowed, so a write cut by the cap sets the error flag too.
  if (done < count) f->error = true;
  if (done > 0) f->wroteSinceSync = true;
  return done;
}

size_t ReadAt(BufferedFile* f, uint8_t* data, size_t count, uint64_t offset) {
  return platform::ReadAt(f->handle.get(), data, count, offset);
}

void NoteExtent(BufferedFile* f) {
  const uint64_t logical = f->bufferStart + f->position;
  if (f->size != BufferedFile::kUnknownSize && logical > f->size) f->size = logical;
}

// Writes out pending data; afterwards the buffer is empty and starts at the logical position.
void WriteOutPending(BufferedFile* f) {
  if (!f->writing || f->position == 0) return;
  // A short write has already set the error flag, yet bufferStart still moves by the full pending
  // count.
  WriteAt(f, f->buffer.get(), f->position, f->bufferStart);
  f->bufferStart += f->position;
  f->position = 0;
}

// Turns the record to reading: pending writes go out first.
void ToReading(BufferedFile* f) {
  if (!f->writing) return;
  WriteOutPending(f);
  f->writing = false;
  f->fill = 0;
}

// Turns the record to writing: read-ahead is dropped, the buffer restarts at the logical position.
void ToWriting(BufferedFile* f) {
  if (f->writing) return;
  f->bufferStart += f->position;
  f->position = 0;
  f->fill = 0;
  f->writing = true;
}

}  // namespace

BufferedFile* FileOpenRead(uint32_t bufferSize, const std::string& name) {
  return OpenInSlot(bufferSize, name, O_RDONLY);
}

BufferedFile* FileOpenMedia(uint32_t bufferSize, const std::string& name) {
  BufferedFile* file = OpenInSlot(bufferSize, name, O_RDONLY);
  if (!file) return nullptr;
  const std::optional<platform::FileStatus> st = platform::StatusOfOpenFile(file->handle.get());
  if (!st || st->kind != platform::FileKind::kFile) {
    FileClose(file);
    return nullptr;
  }
  return file;
}

BufferedFile* FileOpenReadWrite(uint32_t bufferSize, const std::string& name) {
  return OpenInSlot(bufferSize, name, O_RDWR);
}

BufferedFile* FileCreate(uint32_t bufferSize, const std::string& name) {
  BufferedFile* f = OpenInSlot(bufferSize, name, O_RDWR | O_CREAT | O_TRUNC);
  if (f) f->size = 0;
  return f;
}

size_t FileReadBytes(BufferedFile* f, void* data, size_t count) {
  ToReading(f);
  auto* out = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    if (f->position < f->fill) {
      const size_t take = std::min<size_t>(count - done, f->fill - f->position);
      std::memcpy(out + done, f->buffer.get() + f->position, take);
      f->position += static_cast<uint32_t>(take);
      done += take;
      continue;
    }
    f->bufferStart += f->position;
    f->position = 0;
    f->fill = 0;
    // A rest of at least one buffer is read straight into the caller's memory in one read, and the
    // loop ends whatever it returns; with capacity 3072 and 100 bytes buffered, a 5000-byte
    // request copies 100 and reads 4900 directly.
    if (count - done >= f->capacity) {
      // A large read bypasses the buffer.
      const size_t n = ReadAt(f, out + done, count - done, f->bufferStart);
      f->bufferStart += n;
      done += n;
      break;
    }
    if (!EnsureBuffer(f)) break;
    f->fill = static_cast<uint32_t>(ReadAt(f, f->buffer.get(), f->capacity, f->bufferStart));
    // No bytes means the end or a failed read; the shortfall sets the error flag below.
    if (f->fill == 0) break;
  }
  if (done < count) f->error = true;
  return done;
}

int FileReadByte(BufferedFile* f) {
  uint8_t byte = 0;
  return FileReadBytes(f, &byte, 1) == 1 ? byte : -1;
}

size_t FileWriteBytes(BufferedFile* f, const void* data, size_t count) {
  ToWriting(f);
  const auto* in = static_cast<const uint8_t*>(data);
  // Pending bytes go out first so the file keeps their order, then the data is written at the new
  // bufferStart without a copy.
  if (count > f->capacity) {
    WriteOutPending(f);
    const size_t n = WriteAt(f, in, count, f->bufferStart);
    f->bufferStart += n;
    NoteExtent(f);
    return n;
  }
  if (!EnsureBuffer(f)) return 0;
  size_t done = 0;
  while (done < count) {
    // Only a full buffer is written here; a partly full one waits for a flush, seek, direction
    // change or close.
    if (f->position == f->capacity) WriteOutPending(f);
    const size_t take = std::min<size_t>(count - done, f->capacity - f->position);
    std::memcpy(f->buffer.get() + f->position, in + done, take);
    f->position += static_cast<uint32_t>(take);
    done += take;
  }
  NoteExtent(f);
  return done;
}

uint64_t FileTell(BufferedFile* f) { return f->bufferStart + f->position; }

bool FileSeek(BufferedFile* f, uint64_t position) {
  if (f->writing) {
    WriteOutPending(f);
    // While writing, any position is taken as given; the next write lands there.
    f->bufferStart = position;
    return true;
  }
  // A target within the bytes already read only moves position, so seeking back inside the buffer
  // costs no read; fill itself is allowed, the end of those bytes.
  if (position >= f->bufferStart && position <= f->bufferStart + f->fill) {
    f->position = static_cast<uint32_t>(position - f->bufferStart);
    return true;
  }
  f->bufferStart = position;
  f->position = 0;
  f->fill = 0;
  // The length is never checked, so every seek reports success.
  return true;
}

uint64_t FileLength(BufferedFile* f) {
  if (f->size == BufferedFile::kUnknownSize) {
    const std::optional<platform::FileStatus> st = platform::StatusOfOpenFile(f->handle.get());
    // Asked once and cached, 0 on a failed status; NoteExtent then lifts it past pending writes
    // that end beyond it.
    f->size = st ? st->size : 0;
    NoteExtent(f);
  }
  return f->size;
}

bool FileAtEnd(BufferedFile* f) { return FileTell(f) >= FileLength(f); }

void FileFlush(BufferedFile* f, bool toDisk) {
  WriteOutPending(f);
  if (toDisk && f->wroteSinceSync) {
    // The sync is skipped when nothing has been written since the last one.
    platform::SyncFile(f->handle.get());
    f->wroteSinceSync = false;
  }
}

void FileClose(BufferedFile* f) {
  if (!f) return;
  WriteOutPending(f);
  const int slot = f->slot;
  // Resetting the slot destroys the record and its buffer; f must not be used afterwards.
  Slots()[slot].reset();
}

bool FileHadError(const BufferedFile* f) { return f->error; }
const std::string& FileName(const BufferedFile* f) { return f->name; }
int FileSlotOf(const BufferedFile* f) { return f->slot; }

BufferedFile* FileInSlot(int slot) {
  if (slot < 0 || slot >= kFileSlotCount) return nullptr;
  return Slots()[slot].get();
}

int FilesInUse() {
  int n = 0;
  for (const auto& s : Slots()) n += s ? 1 : 0;
  return n;
}

void CloseAllFiles() {
  // FileClose resets each entry in place and the array keeps its size, so the loop still visits
  // every slot.
  for (auto& s : Slots())
    if (s) FileClose(s.get());
}

}  // namespace zanth
