// One picture file per frame.

#include <cstdio>

#include "qelutil/graphics/writers/animation_writers.h"
#include "qelutil/graphics/writers/output_file.h"

namespace qel::graphics {

std::vector<std::string> SeriesNames(const std::string& path, int32_t count) {
  if (count <= 1) return {path};
  std::vector<std::string> names;
  size_t slash = path.find_last_of('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  size_t q = path.find('?', base);
  size_t dot = path.find_last_of('.');
  // A dot inside a directory name does not count, so "d.x/f" numbers at the end.
  if (dot == std::string::npos || dot < base) dot = path.size();
  for (int32_t i = 1; i <= count; ++i) {
    if (q != std::string::npos) {
      size_t end = q;
      while (end < path.size() && path[end] == '?') ++end;
      std::string number = std::to_string(i);
      if (number.size() < end - q) number.insert(0, end - q - number.size(), '0');
      names.push_back(path.substr(0, q) + number + path.substr(end));
    } else {
      char number[16];
      std::snprintf(number, sizeof number, "%04d", i);
      names.push_back(path.substr(0, dot) + number + path.substr(dot));
    }
  }
  return names;
}

namespace {

class SeriesWriter final : public FramesWriter {
 public:
  SeriesWriter(StillFormat format, std::vector<std::string> names) : format_(format), names_(std::move(names)) {}

  // The frame duration is ignored. A failed encode or Create adds no file, so the next frame
  // reuses the same name.
  bool Frame(const StillPicture& picture, uint32_t) override {
    // The names were checked for overwriting by the announced count: a frame
    // past it has no name.
    if (files_.size() >= names_.size()) return false;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodeStill(format_, picture, bytes, error)) return false;
    auto file = std::make_unique<OutputFile>();
    if (!file->Create(names_[files_.size()])) return false;
    file->Write(bytes.data(), bytes.size());
    bool ok = file->Finish();
    // The file is kept even when Finish failed, so later frames still move on to the next name.
    files_.push_back(std::move(file));
    return ok;
  }

  // With keep false, the files are dropped without Commit. With no frames written, the result is
  // false.
  bool Finish(bool keep) override {
    if (!keep) {
      files_.clear();
      return false;
    }
    bool ok = !files_.empty();
    // Commit comes first in the expression, so every file is committed even after an earlier one
    // fails.
    for (auto& f : files_) ok = f->Commit() && ok;
    return ok;
  }

 private:
  StillFormat format_;
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<OutputFile>> files_;
};

}  // namespace

std::unique_ptr<FramesWriter> MakeSeriesWriter(StillFormat format, const WriterSetup& setup, std::string&) {
  return std::make_unique<SeriesWriter>(format, SeriesNames(setup.path, setup.frameCount));
}

}  // namespace qel::graphics
