/*
 * Wraps POSIX file calls by path and by descriptor, leaving errno as the failing call set it.
 * OpenRegularStream builds on OpenRegularFile, and ListFolder is VisitFolder with a collecting
 * callback. The three status calls turn a struct stat into a FileStatus through StatusFrom and
 * KindOf, and SameFile builds on StatusOf. The read and write loops retry after EINTR and continue
 * until the count is met or a call returns zero or fails.
 */
#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace platform {
namespace {

// The kind comes from the file type bits; kLink can only appear for a status taken with lstat,
// since stat and fstat describe what a link names.
FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kFile;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISLNK(mode)) return FileKind::kLink;
  return FileKind::kOther;
}

FileStatus StatusFrom(const struct stat& st) {
  FileStatus status;
  status.kind = KindOf(st.st_mode);
  status.size = static_cast<uint64_t>(st.st_size);
  // Keeps the permission bits plus setuid, setgid and sticky, and drops the type: a regular file
  // with st_mode 0100644 gives 0644.
  status.permissions = static_cast<uint32_t>(st.st_mode & 07777);
  status.modified = static_cast<int64_t>(st.st_mtime);
  status.device = static_cast<uint64_t>(st.st_dev);
  status.inode = static_cast<uint64_t>(st.st_ino);
  return status;
}

}  // namespace

FileDescriptor OpenFile(const std::string& path, int flags, unsigned permissions) {
  return FileDescriptor(::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(permissions)));
}

FileDescriptor CreateUniqueFile(std::string& pattern, unsigned permissions) {
  // mkstemp rewrites the X's in the string's own buffer, so the caller finds the chosen name in
  // pattern afterwards.
  FileDescriptor fd(::mkstemp(pattern.data()));
  // mkstemp makes the file 0600 whatever the umask; other permissions are set
  // on the open file, so that no other name is ever touched.
  if (fd && permissions != 0600) ::fchmod(fd.get(), static_cast<mode_t>(permissions));
  return fd;
}

StreamPtr OpenStream(const std::string& path, const char* mode) { return StreamPtr(std::fopen(path.c_str(), mode)); }

FileDescriptor OpenRegularFile(const std::string& path) {
  // O_NONBLOCK lets a pipe without a writer open at once, and O_NOCTTY keeps a terminal from
  // becoming the controlling terminal.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return fd;
  struct stat st{};
  int error = 0;
  if (::fstat(fd.get(), &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
  } else if (!MakeBlocking(fd.get())) {
    error = errno;
  }
  if (error == 0) return fd;
  // Closing the descriptor may change errno, so the cause is held in error and put back after the
  // reset.
  fd.reset();
  errno = error;
  return fd;
}

StreamPtr OpenRegularStream(const std::string& path) {
  FileDescriptor fd = OpenRegularFile(path);
  if (!fd) return nullptr;
  // When fdopen fails, the descriptor stays in fd and is closed on return; it is released only
  // once a stream has taken it.
  std::FILE* stream = ::fdopen(fd.get(), "rb");
  // The stream owns the descriptor from now on.
  if (stream) (void)fd.release();
  return StreamPtr(stream);
}

size_t ReadAt(int fd, void* data, size_t count, uint64_t offset) {
  auto* out = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    // pread leaves the file position alone; each pass reads at offset plus what is done, so with
    // 10 bytes asked and 4 got, the next pass asks 6 at offset+4.
    const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file, and a negative result means a failure other than EINTR; both stop
    // with the bytes read so far.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t WriteAt(int fd, const void* data, size_t count, uint64_t offset) {
  const auto* in = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fd, in + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t Write(int fd, const void* data, size_t count) {
  const auto* in = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

std::optional<uint64_t> FilePosition(int fd) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return std::nullopt;
  return static_cast<uint64_t>(at);
}

bool SetFilePosition(int fd, uint64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool SyncFile(int fd) { return ::fsync(fd) == 0; }

bool MakeBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

void AdviseSequentialReads(int fd) {
#ifdef POSIX_FADV_SEQUENTIAL
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#else
  (void)fd;
#endif
}

std::optional<FileStatus> StatusOf(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return StatusFrom(st);
}

std::optional<FileStatus> LinkStatusOf(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return StatusFrom(st);
}

std::optional<FileStatus> StatusOfOpenFile(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return StatusFrom(st);
}

bool Exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

bool MayExecute(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

bool SameFile(const std::string& a, const std::string& b) {
  const std::optional<FileStatus> sa = StatusOf(a);
  // b is examined only when a exists; when either is missing, the comparison falls back to paths.
  const std::optional<FileStatus> sb = sa ? StatusOf(b) : std::nullopt;
  if (sa && sb) return sa->device == sb->device && sa->inode == sb->inode;
  namespace fs = std::filesystem;
  std::error_code ea;
  std::error_code eb;
  // Errors go to the error codes rather than exceptions, and any error makes the paths count as
  // different.
  const fs::path pa = fs::weakly_canonical(fs::absolute(a), ea);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b), eb);
  return !ea && !eb && pa == pb;
}

bool VisitFolder(const std::string& folder, const std::function<bool(const char* name)>& visit) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  // readdir gives null both at the end and on an error, and the result stays true either way, also
  // when visit stopped early.
  while (const dirent* entry = ::readdir(dir))
    if (!visit(entry->d_name)) break;
  ::closedir(dir);
  return true;
}

bool ListFolder(const std::string& folder, std::vector<std::string>& names) {
  return VisitFolder(folder, [&names](const char* name) {
    names.emplace_back(name);
    return true;
  });
}

bool Rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef __EMSCRIPTEN__
  // The browser's file system has no renameat2; nothing there renames files.
  (void)from;
  (void)to;
  errno = ENOSYS;
  return false;
#else
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
#endif
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool MakeFolder(const std::string& path, unsigned permissions) {
  return ::mkdir(path.c_str(), static_cast<mode_t>(permissions)) == 0;
}

bool RemoveFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool SetPermissions(const std::string& path, uint32_t permissions) {
  return ::chmod(path.c_str(), static_cast<mode_t>(permissions)) == 0;
}

std::string RealPath(const std::string& path) {
  // With a null buffer realpath allocates the result itself, which is why it is copied and then
  // freed with free.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string result(real);
  std::free(real);
  return result;
}

std::string CurrentFolder() {
  std::string buffer(4096, '\0');
  while (!::getcwd(buffer.data(), buffer.size())) {
    // Only a too-small buffer is retried, doubling from 4096; the last size tried is 2 MiB, since
    // growing stops once the size passes 1 MiB.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  // getcwd ends the name with a NUL inside the larger buffer; cutting there drops the unused tail.
  buffer.resize(buffer.find('\0'));
  return buffer;
}

bool ChangeFolder(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  return std::filesystem::absolute(path, ec).string();
}

}  // namespace platform
