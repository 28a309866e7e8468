#pragma once
// The buffered file layer: 64 slots shared by scripts being loaded, the debug
// file, the print file and the files that scripts open. Script handles of
// files are 5000 + slot.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zanth {

inline constexpr int kFileSlotCount = 64;
inline constexpr uint32_t kFileBufferBytes = 3072;
inline constexpr int kFileHandleBase = 5000;

struct BufferedFile;

// Opens an existing file for reading (or reading and writing) in the lowest
// free slot; null when no slot is free or the system refused the file. The
// name goes through the platform's path mapping; the record keeps the name as
// given (at most 127 bytes). On failure errno says why (ENOENT: no such file).
BufferedFile* FileOpenRead(uint32_t bufferSize, const std::string& name);
BufferedFile* FileOpenReadWrite(uint32_t bufferSize, const std::string& name);

// Like FileOpenRead, for sound and picture files: only a regular file is
// opened (never a pipe or device, whose reads could wait for ever).
BufferedFile* FileOpenMedia(uint32_t bufferSize, const std::string& name);

// Creates or truncates a file for reading and writing; null on failure.
BufferedFile* FileCreate(uint32_t bufferSize, const std::string& name);

// Buffered transfers. They return the bytes moved; fewer than asked sets the
// record's error flag. A transfer in the other direction first brings the file
// to the logical position. Writes larger than the buffer bypass it.
size_t FileReadBytes(BufferedFile* file, void* data, size_t count);
int FileReadByte(BufferedFile* file);  // -1 at the end or on error
size_t FileWriteBytes(BufferedFile* file, const void* data, size_t count);

uint64_t FileTell(BufferedFile* file);
bool FileSeek(BufferedFile* file, uint64_t position);
uint64_t FileLength(BufferedFile* file);
bool FileAtEnd(BufferedFile* file);

// Writes out pending data; with toDisk, also asks the system to put the file
// on the disk when data was written.
void FileFlush(BufferedFile* file, bool toDisk);

// Writes out pending data, closes the file and empties its slot.
void FileClose(BufferedFile* file);

// The error flag (a transfer moved fewer bytes than asked).
bool FileHadError(const BufferedFile* file);
const std::string& FileName(const BufferedFile* file);

// Slot bookkeeping.
int FileSlotOf(const BufferedFile* file);
BufferedFile* FileInSlot(int slot);  // null when the slot is empty or out of range
int FilesInUse();

// Closes every open slot, writing out pending data (program end).
void CloseAllFiles();

}  // namespace zanth
