#pragma once
// Files of the sound writer tests: written into a fresh folder per test
// program run, removed at exit; and the chunks a writer gives when a video
// of a given frame duration asks for its sound.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "qelutil/sound/sound_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/sound_material.h"

namespace zanth::test {

using namespace qel::sound;

inline const std::filesystem::path& ScratchFolder() {
  static const zthtest::TempDir folder("soundwriter_tests");
  static const std::filesystem::path path = folder.path();
  return path;
}

inline std::string WriteScratch(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path path = ScratchFolder() / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// Every chunk the writer gives for a video of `frames` frames of `period`
// (10-us units), asked for as a Zanther file's writer asks.
inline std::vector<std::vector<uint8_t>> CollectChunks(CSFile* writer, uint32_t frames, uint32_t period) {
  std::vector<std::vector<uint8_t>> chunks;
  CSFileSetOutput(writer, [&](const uint8_t* data, size_t size) {
    chunks.emplace_back(data, data + size);
    return true;
  });
  const SoundFormat f = CSFileGetFormat(writer);
  uint64_t given = 0;
  for (uint32_t i = 0; i < frames; ++i) given += CSFilePut(writer, SpreadAmount(i, period, f.bytesPerSecond(), given));
  return chunks;
}

}  // namespace zanth::test
