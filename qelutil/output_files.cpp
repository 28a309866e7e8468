/*
 * Makes temporary names, checks outputs against inputs and existing files, and removes unfinished
 * files. OutputGuard asks GetTempName, seeded from QelTimerRead, for an empty file in the output's
 * folder. The run writes that file, and Commit renames it over the output. TempFileGuard deletes
 * the temporary whenever Commit did not release it, and Commit deletes it too when the stop flag
 * is set.
 */
#include "qelutil/output_files.h"

#include <cerrno>

#include "platform/files.h"
#include "platform/process.h"
#include "qelutil/console.h"
#include "qelutil/progress.h"
#include "qelutil/status.h"
#include "qelutil/switches.h"

namespace qel {

std::string FolderOf(std::string_view path) { return GetFilePieces(path).folder; }

std::string GetTempName(std::string_view folder, std::string_view prefix, uint64_t seed) {
  const std::string base = AddBackslash(folder);
  static const char kDigits[] = "0123456789abcdef";
  // Up to 1000 names are tried. The tag is the low 32 bits of the mixed value, written as hex,
  // lowest digit first: v = 0x1234 gives "43210000".
  for (uint64_t attempt = 0; attempt < 1000; ++attempt) {
    uint64_t v = seed + attempt * 7919 + static_cast<uint64_t>(platform::ProcessId()) * 1000003u;
    std::string tag;
    for (int i = 0; i < 8; ++i, v >>= 4) tag += kDigits[v & 15];
    const std::string name = base + "~" + std::string(prefix) + tag + ".tmp";
    // O_EXCL makes creation fail if the name exists, so two runs cannot both get it. Only EEXIST
    // leads to another try; any other error returns empty with errno set.
    if (platform::OpenFile(name, O_WRONLY | O_CREAT | O_EXCL)) return name;
    if (errno != EEXIST) return {};
  }
  return {};
}

bool CheckForDup(std::string_view input, std::string_view output) {
  const std::string out(output);
  const bool same = platform::SameFile(std::string(input), out);
  if (same) StatusMessage("The output file '" + out + "' is also an input; choose another output name.", MessageKind::kError);
  return !same;
}

bool overwrite(std::string_view output, int) {
  const std::string name(output);
  // A missing output is accepted without asking.
  if (!platform::Exists(name)) return true;
  if (!CurrentConsole().inputIsTerminal) {
    StatusMessage("'" + name + "' already exists; use /O to overwrite it.", MessageKind::kError);
    return false;
  }
  // The question's default answer is no.
  if (StatusAsk("'" + name + "' already exists. Overwrite it?", false)) return true;
  StatusMessage("'" + name + "' was kept; nothing was written.", MessageKind::kError);
  return false;
}

TempFileGuard& TempFileGuard::operator=(TempFileGuard&& other) noexcept {
  if (this != &other) {
    // The file this guard already holds is deleted before it takes the other's.
    Remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

void TempFileGuard::Remove() {
  if (!path_.empty()) platform::RemoveFile(path_);
  path_.clear();
}

std::string TempFileGuard::Release() {
  std::string p = std::move(path_);
  // Cleared so the destructor no longer deletes the file.
  path_.clear();
  return p;
}

OutputGuard::OutputGuard(std::string outputPath)
    : output_(std::move(outputPath)), temp_(GetTempName(FolderOf(output_), "out", QelTimerRead())) {
  // EIO stands in when GetTempName left errno at 0, so error() is never 0 while ok() is false.
  if (temp_.path().empty()) error_ = errno ? errno : EIO;
}

bool OutputGuard::Commit() {
  if (temp_.path().empty()) return false;
  if (StopRequested()) {
    temp_.Remove();
    return false;
  }
  if (!platform::Rename(temp_.path(), output_)) {
    error_ = errno;
    temp_.Remove();
    return false;
  }
  // Released so the destructor does not delete the file now renamed to the output's name.
  temp_.Release();
  return true;
}

}  // namespace qel
