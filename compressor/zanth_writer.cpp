// The second pass: the Zanther file itself.
#include <cstring>

#include "compressor/palette_chunk.h"
#include "compressor/run_state.h"
#include "qelutil/byte_writer.h"
#include "qelutil/progress.h"
#include "qelutil/status.h"

namespace zanthc {

namespace {

constexpr const char* kComplexityMessage = "  Complexity error - try compressing with a lower data rate.";

struct HeaderFields {
  uint32_t width = 0, height = 0, frameCount = 0;
  int32_t frameRate = 0;
  uint32_t flags = 0;
  uint32_t soundChunkMax = 0;
  uint32_t treeBlockSize = 0;
  int32_t treeSizes[4] = {};
  uint32_t trackFormat = 0;
};

using qel::Store32;

void WriteHeader(qel::QelFile* out, const HeaderFields& h) {
  uint8_t bytes[104] = {'Z', 'T', 'H', '2'};
  Store32(bytes + 4, h.width);
  Store32(bytes + 8, h.height);
  Store32(bytes + 12, h.frameCount);
  Store32(bytes + 16, static_cast<uint32_t>(h.frameRate));
  Store32(bytes + 20, h.flags);
  Store32(bytes + 24, h.soundChunkMax);
  Store32(bytes + 52, h.treeBlockSize);
  for (int i = 0; i < 4; ++i) Store32(bytes + 56 + 4 * i, static_cast<uint32_t>(h.treeSizes[i]));
  Store32(bytes + 72, h.trackFormat);
  qel::QelFileWrite(out, bytes, sizeof bytes);
}

void WriteTables(qel::QelFile* out, const std::vector<uint32_t>& sizes, const std::vector<uint8_t>& types) {
  for (uint32_t size : sizes) qel::QelFilePut32(out, size);
  qel::QelFileWrite(out, types.data(), types.size());
}

void PadTo(qel::QelFile* out, uint64_t multiple) {
  const uint64_t pos = qel::QelFileGetPos(out);
  if (pos % multiple) qel::QelFilePutZeros(out, multiple - pos % multiple);
}

}  // namespace

bool SecondPass(RunState& run, qel::QelFile* out, zanth::CSFile* sound) {
  const Settings& s = *run.settings;
  FrameSource& source = *run.source;
  const int32_t n = run.frameCount;
  const FrameLayout& layout = run.layout;
  const uint32_t blockCount = layout.blockCount();

  source.Rewind();
  GFileSetStatusLabel(run.reader, "Zanthing");
  HeaderFields header;
  header.width = static_cast<uint32_t>(layout.codedWidth);
  header.height = static_cast<uint32_t>(layout.codedHeight);
  header.frameCount = static_cast<uint32_t>(s.ringFrame ? n - 1 : n);
  header.frameRate = run.reader->frameRate;
  header.flags = (s.ringFrame ? 1u : 0u) | (s.heightMode ? 1u << s.heightMode : 0u);
  std::vector<uint32_t> sizes(static_cast<size_t>(n), 0);
  std::vector<uint8_t> types(static_cast<size_t>(n), 0);
  WriteHeader(out, header);
  WriteTables(out, sizes, types);
  const uint64_t treeStart = qel::QelFileGetPos(out);

  qel::StatusSet("Calculating compression data...");
  if (qel::StopRequested()) return false;
  for (int i = 0; i < 4; ++i) qel::HuffSetOutput(run.encoders.tree[i].get(), out);
  bool complex = false;
  for (int i = 0; i < 4; ++i) {
    header.treeSizes[i] = qel::HuffStartEncode(run.encoders.tree[i].get());
    complex |= header.treeSizes[i] == -1;
  }
  const qel::Huff* trees[4] = {run.encoders.tree[0].get(), run.encoders.tree[1].get(), run.encoders.tree[2].get(),
                               run.encoders.tree[3].get()};
  if (complex || !qel::HuffTreesLeaveMarker(trees, 4)) {
    qel::StatusMessage(kComplexityMessage, 1);
    qel::RequestStop();
    return false;
  }
  qel::QelFileByteAlign(out);
  PadTo(out, 512);
  header.treeBlockSize = static_cast<uint32_t>(qel::QelFileGetPos(out) - treeStart);
  qel::QelFileSetPos(run.runStream, 0);

  const uint32_t soundBytesPerSecond = sound ? zanth::CSFileGetFormat(sound).bytesPerSecond() : 0;
  uint64_t soundGiven = 0;
  uint32_t soundMost = 0;
  uint8_t lastWritten[768] = {};
  std::vector<uint32_t> words(blockCount);
  std::vector<uint8_t> blocks(size_t{blockCount} * 16);
  std::vector<uint8_t> chunk;
  source.StartPass();
  for (int32_t i = 0; i < n; ++i) {
    if (qel::StopRequested()) return false;
    int32_t rate = 0;
    const bool key = run.KeyRule(i, &rate);
    qel::QelFileByteAlign(out);
    if (s.ringFrame && i == n - 1) source.Rewind();
    bool changed = false;
    if (!source.Read(&changed)) return false;
    if (!ReadFrameWords(run.runStream, blockCount, words.data())) {
      qel::StatusMessage(qel::FileErrorText("Error reading the temporary file.", run.runStreamName, 0), 1);
      qel::RequestStop();
      return false;
    }
    const uint64_t frameStart = qel::QelFileGetPos(out);
    uint8_t& type = types[static_cast<size_t>(i)];
    if (changed && EncodePaletteChunk(lastWritten, source.palette(), !key || i == 0, chunk)) {
      qel::QelFileWrite(out, chunk.data(), chunk.size());
      type |= 1;
      std::memcpy(lastWritten, source.palette(), 768);
    }
    if (sound) {
      // The first frame carries one second of sound ahead of the picture.
      const uint64_t target =
          (uint64_t(i) + 1) * run.duration10us * soundBytesPerSecond / 100000 + soundBytesPerSecond;
      const uint32_t amount = target > soundGiven ? static_cast<uint32_t>((target - soundGiven + 3) & ~uint64_t{3}) : 0;
      const uint32_t placed = amount ? zanth::CSFilePut(sound, amount) : 0;
      if (placed) {
        type |= 2;
        soundMost = placed > soundMost ? placed : soundMost;
        soundGiven += placed;
      }
    }
    GatherBlocks(source.pixels(), layout, blocks.data());
    if (!EncodeFrameSymbols(words.data(), blocks.data(), blockCount, run.encoders)) {
      // The first pass counted these very symbols; a value that cannot be
      // coded means the input changed under us between the passes.
      qel::StatusMessage("Error: the input changed between the two passes.", 1);
      qel::RequestStop();
      return false;
    }
    if (qel::QelFileWriteError(out)) {
      qel::StatusMessage(DiskFullText(run.outputName, qel::QelFileErrorNumber(out)), 1);
      qel::RequestStop();
    }
    qel::QelFileByteAlign(out);
    PadTo(out, 4);
    sizes[static_cast<size_t>(i)] = static_cast<uint32_t>(qel::QelFileGetPos(out) - frameStart);
  }
  if (qel::StopRequested()) return false;
  header.soundChunkMax = soundMost;
  header.trackFormat = sound ? zanth::CSFileTrackFormat(sound) : 0;
  qel::QelFileSetPos(out, 0);
  WriteHeader(out, header);
  WriteTables(out, sizes, types);
  if (qel::QelFileWriteError(out)) {
    qel::StatusMessage(DiskFullText(run.outputName, qel::QelFileErrorNumber(out)), 1);
    qel::RequestStop();
    return false;
  }
  return true;
}

}  // namespace zanthc
