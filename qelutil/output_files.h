#pragma once
// Output files of a run: temporary names, the duplicate and overwrite checks,
// and the guards that leave nothing behind after a failed or cancelled run.
//
// The guards work with the stop flag (qelutil/progress.h): Ctrl+C only sets
// the flag, the run notices it, returns along its normal path, and the guards'
// destructors remove what the run had begun.

#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

// A new, unused file name in `folder` ("" for the current folder), made from
// `prefix` and `seed` (any number; callers pass QelTimerRead()). The file is
// created empty, so no other run can take the same name; the caller writes it
// (QelFileCreate truncates it) and deletes it. Empty when none can be made
// (errno tells why).
std::string GetTempName(std::string_view folder, std::string_view prefix, uint64_t seed);

// The folder part of a path ("" for a bare name): where a temporary for that
// output belongs, so that the final rename never crosses file systems.
std::string FolderOf(std::string_view path);

// False when `output` names the same file as `input` (the same file on disk,
// or the same path once made absolute); shows a message saying so.
bool CheckForDup(std::string_view input, std::string_view output);

// True when `output` may be written: it does not exist, or the user agreed to
// replace it. The question is asked only on a terminal; without one this
// refuses with a message that names /O (the switch that overwrites without
// asking). `flags` is kept for the callers' sake and has no effect.
bool overwrite(std::string_view output, int flags);

// Removes a file when it goes out of scope, unless released.
class TempFileGuard {
 public:
  TempFileGuard() = default;
  explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  TempFileGuard(TempFileGuard&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TempFileGuard& operator=(TempFileGuard&& other) noexcept;
  ~TempFileGuard() { Remove(); }

  const std::string& path() const { return path_; }
  void Remove();                       // deletes the file now
  std::string Release();               // keeps the file; returns its path

 private:
  std::string path_;
};

// Writes an output safely: the run writes to tempPath(), a new file in the
// output's folder, and Commit() renames it over the output. Until then an
// older output stays as it was; without Commit() (failure, cancel, early
// return) the destructor removes the temporary, so no half-written file ever
// appears under the output's name.
class OutputGuard {
 public:
  explicit OutputGuard(std::string outputPath);
  OutputGuard(const OutputGuard&) = delete;
  OutputGuard& operator=(const OutputGuard&) = delete;

  // False when no temporary could be made in the output's folder.
  bool ok() const { return !temp_.path().empty(); }
  // Why the temporary could not be made, or why Commit's rename failed (an
  // errno value; 0 when neither happened).
  int error() const { return error_; }
  const std::string& tempPath() const { return temp_.path(); }
  const std::string& outputPath() const { return output_; }

  // Renames the finished temporary over the output (call after the file is
  // closed without a write error). False, with the temporary removed and the
  // old output untouched, when the rename fails or the stop flag is set.
  bool Commit();

 private:
  std::string output_;
  TempFileGuard temp_;
  int error_ = 0;
};

}  // namespace qel
