#pragma once
// A file written under a temporary name in its final folder and renamed over
// the final name only by Commit, so a failed or cancelled run never leaves a
// half-written file under the real name and an older file survives it. The
// temporary file is removed on every other path (Discard or destruction).
// Write errors are sticky: once one happens, later writes do nothing and
// Commit fails.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_descriptor.h"

namespace qel::graphics {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file beside `finalPath`. False when it cannot.
  bool Create(const std::string& finalPath);
  void Write(const void* data, size_t n);
  void WriteAt(uint64_t offset, const void* data, size_t n);
  uint64_t size() const { return size_; }
  bool failed() const { return failed_; }
  // Closes the temporary file, keeping it for Commit (so that a long series
  // does not hold a descriptor per file). False on a write error.
  bool Finish();
  // Renames the temporary file over the final name; false (and the file
  // discarded) on any write error or when the rename fails.
  bool Commit();
  void Discard();
  const std::string& finalPath() const { return final_; }
  const std::string& temporaryPath() const { return temporary_; }

 private:
  platform::FileDescriptor fd_;
  std::string final_, temporary_;
  uint64_t size_ = 0;
  bool failed_ = false;
};

}  // namespace qel::graphics
