#pragma once
// An open file descriptor with one owner: it closes the file when it goes
// out of scope, and moves but never copies. Every descriptor the programs
// open comes as one (platform::OpenFile, ViewOpen, CreateUniqueFile, ...);
// the calls on an open file (platform/files.h) take its get().
//
//   platform::FileDescriptor fd = platform::OpenFile(path, O_RDONLY);
//   if (!fd) std::fprintf(stderr, "cannot open '%s': %s\n", path.c_str(), std::strerror(errno));
//
// Closing by going out of scope leaves errno as it was, so an error path
// that drops the descriptor still reports what failed before. A writer that
// must know whether the close itself failed (some file systems report a
// write error only then) calls Close().

namespace platform {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes `fd` (-1 for none) over; it is closed with this object.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  // The descriptor (-1 when none is held); still owned here.
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Gives the descriptor up without closing it; the caller owns it now.
  [[nodiscard]] int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes the descriptor held (errno unchanged) and takes `fd` instead.
  void reset(int fd = -1);

  // close(2) now: false with errno when the close failed. Holds none
  // afterwards either way; true when none was held.
  bool Close();

 private:
  int fd_ = -1;
};

}  // namespace platform
