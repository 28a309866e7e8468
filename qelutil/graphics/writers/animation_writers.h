#pragma once
// The writers behind OGFile, one per kind of output. Each takes frames as
// StillPicture (indices with a palette, or RGB) and keeps its files
// temporary until Finish(true).

#include <memory>
#include <string>
#include <vector>

#include "qelutil/graphics/writers/still_encoders.h"

namespace qel::graphics {

class FramesWriter {
 public:
  virtual ~FramesWriter() = default;
  // False on a write or encoding error.
  virtual bool Frame(const StillPicture& picture, uint32_t delay10us) = 0;
  // Keeps (true) or removes (false) what was written; false when keeping failed.
  virtual bool Finish(bool keep) = 0;
};

struct WriterSetup {
  std::string path;          // native output path
  int width = 0, height = 0;
  int32_t frameCount = 0;
  uint32_t delay10us = 10000;
};

std::unique_ptr<FramesWriter> MakeSeriesWriter(StillFormat format, const WriterSetup& setup, std::string& error);
std::unique_ptr<FramesWriter> MakeFlicWriter(const WriterSetup& setup, std::string& error);
std::unique_ptr<FramesWriter> MakeGifWriter(const WriterSetup& setup, std::string& error);
std::unique_ptr<FramesWriter> MakePngWriter(const WriterSetup& setup, std::string& error);
std::unique_ptr<FramesWriter> MakeAviWriter(const WriterSetup& setup, uint32_t rate, uint32_t scale, std::string& error);

// The names a series writer uses for `count` frames.
std::vector<std::string> SeriesNames(const std::string& path, int32_t count);

// Indices and palette for a picture (RGB ones are quantised to 256 colours).
struct IndexedCopy {
  std::vector<uint8_t> pixels;
  uint8_t palette[768] = {};
  StillPicture picture;
};
void MakeIndexed(const StillPicture& in, IndexedCopy& out);

}  // namespace qel::graphics
