#pragma once
// Files by path: the one place where the programs open, examine, list,
// rename and delete files and make folders.
//
// Names are native paths as they stand (a script's names go through MapPath
// or the file view first); nothing here maps or confines a name. Each call
// does what the system call named beside it does, and a failure leaves that
// call's errno for the caller's message, so a caller reports exactly what the
// system said:
//
//   const platform::FileDescriptor fd = platform::OpenFile(path, O_RDONLY);
//   if (!fd) std::fprintf(stderr, "cannot open '%s': %s\n", path.c_str(), std::strerror(errno));
//
// An open file is read, written and examined through the calls below that
// take its descriptor; a C stream is read and written with stdio.

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_descriptor.h"

namespace platform {

// ---- Opening ----

// open(2) with `flags` (O_RDONLY, O_RDWR, O_WRONLY | O_CREAT | O_EXCL, ...),
// always adding O_CLOEXEC so that no started program inherits the file;
// `permissions` apply to a file it creates (less the umask). The caller owns
// the descriptor. None (errno set) on failure.
FileDescriptor OpenFile(const std::string& path, int flags, unsigned permissions = 0666);

// mkstemp(3): creates a new file named after `pattern` (which ends in
// "XXXXXX"; the X's are replaced in `pattern` by the name's own letters) and
// opens it for reading and writing. The file gets exactly `permissions`
// (the umask does not apply). None (errno set) on failure.
FileDescriptor CreateUniqueFile(std::string& pattern, unsigned permissions = 0600);

struct StreamCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
// A C stream that closes itself. To see the result of the close (a write
// error that shows only then), call std::fclose(stream.release()).
using StreamPtr = std::unique_ptr<std::FILE, StreamCloser>;

// fopen(3) with `mode` ("rb", "wb", ...); null with errno on failure.
StreamPtr OpenStream(const std::string& path, const char* mode);

// Opens `path` for reading only when it is a regular file, and never waits on
// the way: the open itself does not block (a named pipe without a writer, a
// device), the kind is taken from the open file, and only a regular file is
// kept and switched back to blocking reads. Pictures, sounds and films are
// read through these. None (null) with errno on failure: EISDIR for a
// folder, ENODEV for a pipe, device or socket.
FileDescriptor OpenRegularFile(const std::string& path);
StreamPtr OpenRegularStream(const std::string& path);  // mode "rb"

// ---- Reading and writing an open file ----
// These take a descriptor's get(). An interrupted call is repeated.

// pread(2) of `count` bytes at `offset`, repeated until all are read, the
// file ends or a read fails. Returns the bytes read: fewer than `count` at
// the end of the file, or with errno when a read failed.
size_t ReadAt(int fd, void* data, size_t count, uint64_t offset);

// pwrite(2) of `count` bytes at `offset`, repeated the same way. Returns the
// bytes written; fewer than `count` with errno on failure (ENOSPC when a
// write took nothing without an error: a full disk).
size_t WriteAt(int fd, const void* data, size_t count, uint64_t offset);

// write(2) at the file's own position, repeated the same way: for a pipe or
// a device, where WriteAt fails with ESPIPE.
size_t Write(int fd, const void* data, size_t count);

// The file's position (lseek(2) by 0 from SEEK_CUR); none with errno on failure.
std::optional<uint64_t> FilePosition(int fd);
// lseek(2) to `offset` from the start; false with errno on failure.
bool SetFilePosition(int fd, uint64_t offset);

// fsync(2): what was written reaches the disk. False with errno on failure.
bool SyncFile(int fd);

// Clears O_NONBLOCK (fcntl(2)): a file opened without waiting is read and
// written blocking from now on. False with errno on failure.
bool MakeBlocking(int fd);

// posix_fadvise(2) with POSIX_FADV_SEQUENTIAL: the file will be read from
// start to end, so the system may read further ahead. Advice only.
void AdviseSequentialReads(int fd);

// ---- Examining ----

enum class FileKind { kFile, kFolder, kLink, kOther };  // kOther: device, pipe, socket

struct FileStatus {
  FileKind kind = FileKind::kOther;
  uint64_t size = 0;
  uint32_t permissions = 0;  // the mode's permission bits (07777)
  int64_t modified = 0;      // last change of the contents, seconds since 1970 UTC
  uint64_t device = 0;       // device and inode together name one file,
  uint64_t inode = 0;        // whatever path leads to it
};

// The permission bits that allow writing: the owner's (S_IWUSR) and
// everyone's (S_IWUSR | S_IWGRP | S_IWOTH).
constexpr uint32_t kOwnerWritePermission = 0200;
constexpr uint32_t kWritePermissions = 0222;

// stat(2): a symbolic link is followed to what it names.
std::optional<FileStatus> StatusOf(const std::string& path);
// lstat(2): a symbolic link is described as itself (kind kLink).
std::optional<FileStatus> LinkStatusOf(const std::string& path);
// fstat(2) of an open descriptor.
std::optional<FileStatus> StatusOfOpenFile(int fd);

// True when something exists at `path`, links followed (stat(2) succeeds).
bool Exists(const std::string& path);

// access(2) with X_OK: the process may run the file, or enter the folder.
bool MayExecute(const std::string& path);

// True when `a` and `b` name the same file: when both exist, the same file on
// disk under any names; otherwise the same path once made absolute, with the
// part that exists resolved (links, "." and "..") and the rest tidied by text.
bool SameFile(const std::string& a, const std::string& b);

// ---- Folders and names ----

// readdir(3): calls `visit` with each entry's name, "." and ".." included, in
// the order the system gives them; stops early when `visit` returns false.
// False with errno when the folder cannot be opened.
bool VisitFolder(const std::string& folder, const std::function<bool(const char* name)>& visit);
// The same, appending every name to `names`.
bool ListFolder(const std::string& folder, std::vector<std::string>& names);

// rename(2): replaces an existing target (a file, or an empty folder by a folder).
bool Rename(const std::string& from, const std::string& to);
// renameat2(2) with RENAME_NOREPLACE: fails with EEXIST when the target exists;
// with EINVAL or ENOSYS when the file system cannot refuse by itself.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);
// unlink(2): a file, or a symbolic link as itself; never a folder.
bool RemoveFile(const std::string& path);
// mkdir(2), with `permissions` less the umask; rmdir(2) of an empty folder.
bool MakeFolder(const std::string& path, unsigned permissions = 0777);
bool RemoveFolder(const std::string& path);
// chmod(2), links followed.
bool SetPermissions(const std::string& path, uint32_t permissions);

// realpath(3): the absolute path with every link, "." and ".." resolved; the
// file must exist. "" with errno on failure.
std::string RealPath(const std::string& path);

// The process's current folder (getcwd(3)); "" with errno when it cannot be told.
std::string CurrentFolder();
// chdir(2).
bool ChangeFolder(const std::string& path);

// `path` made absolute against the current folder by text only (no link is
// resolved, no "." or ".." removed): "out.exe" in /home/a is
// "/home/a/out.exe". "" for an empty path; `path` as it stands when the
// current folder cannot be told.
std::string AbsolutePath(const std::string& path);

}  // namespace platform
