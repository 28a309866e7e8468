#include "qelutil/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "qelutil/console.h"
#include "qelutil/progress.h"
#include "qelutil/status.h"
#include "qelutil/switches.h"

namespace qel {

std::string FolderOf(std::string_view path) { return GetFilePieces(path).folder; }

std::string GetTempName(std::string_view folder, std::string_view prefix, uint64_t seed) {
  const std::string base = AddBackslash(folder);
  static const char kDigits[] = "0123456789abcdef";
  for (uint64_t attempt = 0; attempt < 1000; ++attempt) {
    uint64_t v = seed + attempt * 7919 + static_cast<uint64_t>(getpid()) * 1000003u;
    std::string tag;
    for (int i = 0; i < 8; ++i, v >>= 4) tag += kDigits[v & 15];
    const std::string name = base + "~" + std::string(prefix) + tag + ".tmp";
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return name;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

bool CheckForDup(std::string_view input, std::string_view output) {
  namespace fs = std::filesystem;
  const std::string in(input);
  const std::string out(output);
  struct stat a{};
  struct stat b{};
  bool same = false;
  if (stat(in.c_str(), &a) == 0 && stat(out.c_str(), &b) == 0) {
    same = a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  } else {
    std::error_code ec1;
    std::error_code ec2;
    const fs::path pa = fs::weakly_canonical(fs::absolute(in), ec1);
    const fs::path pb = fs::weakly_canonical(fs::absolute(out), ec2);
    same = !ec1 && !ec2 && pa == pb;
  }
  if (same) StatusMessage("The output file '" + out + "' is also an input; choose another output name.", 1);
  return !same;
}

bool overwrite(std::string_view output, int) {
  const std::string name(output);
  struct stat st{};
  if (stat(name.c_str(), &st) != 0) return true;
  if (!CurrentConsole().inputIsTerminal) {
    StatusMessage("'" + name + "' already exists; use /O to overwrite it.", 1);
    return false;
  }
  return StatusAsk("'" + name + "' already exists. Overwrite it?", false);
}

TempFileGuard& TempFileGuard::operator=(TempFileGuard&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

void TempFileGuard::Remove() {
  if (!path_.empty()) std::remove(path_.c_str());
  path_.clear();
}

std::string TempFileGuard::Release() {
  std::string p = std::move(path_);
  path_.clear();
  return p;
}

OutputGuard::OutputGuard(std::string outputPath)
    : output_(std::move(outputPath)), temp_(GetTempName(FolderOf(output_), "out", QelTimerRead())) {
  if (temp_.path().empty()) error_ = errno ? errno : EIO;
}

bool OutputGuard::Commit() {
  if (temp_.path().empty()) return false;
  if (StopRequested()) {
    temp_.Remove();
    return false;
  }
  if (std::rename(temp_.path().c_str(), output_.c_str()) != 0) {
    error_ = errno;
    temp_.Remove();
    return false;
  }
  temp_.Release();
  return true;
}

}  // namespace qel
