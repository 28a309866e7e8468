// The second pass: the Zanther file itself.
#include <cstring>

#include "compressor/palette_chunk.h"
#include "compressor/run_state.h"
#include "decoder/zanth_seek.h"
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

// The header as far as the run's settings give it; the trees, the sound and
// the frames fill in the rest.
HeaderFields FirstHeader(const RunState& run) {
  const Settings& s = *run.settings;
  HeaderFields header;
  header.width = static_cast<uint32_t>(run.layout.codedWidth);
  header.height = static_cast<uint32_t>(run.layout.codedHeight);
  header.frameCount = static_cast<uint32_t>(s.ringFrame ? run.frameCount - 1 : run.frameCount);
  header.frameRate = run.reader->frameRate;
  header.flags = (s.ringFrame ? 1u : 0u) | (s.heightMode ? 1u << s.heightMode : 0u);
  return header;
}

// The four code trees, built from the first pass's counts, padded to 512
// bytes; their sizes go into the header. False when stopped, or when the
// symbols are too many to code (reported; the run stops).
bool WriteTrees(RunState& run, qel::QelFile* out, HeaderFields& header) {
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
    qel::StatusMessage(kComplexityMessage, qel::MessageKind::kError);
    qel::RequestStop();
    return false;
  }
  qel::QelFileByteAlign(out);
  PadTo(out, 512);
  header.treeBlockSize = static_cast<uint32_t>(qel::QelFileGetPos(out) - treeStart);
  return true;
}

// Writes the frame records one after the other: the palette chunk when the
// palette changed, the sound chunk, the coded blocks, padded to 4 bytes.
class RecordWriter {
 public:
  RecordWriter(RunState& run, qel::QelFile* out, qel::sound::CSFile* sound)
      : run_(run), out_(out), sound_(sound),
        soundBytesPerSecond_(sound ? qel::sound::CSFileGetFormat(sound).bytesPerSecond() : 0),
        words_(run.layout.blockCount()), blocks_(size_t{run.layout.blockCount()} * 16) {}

  // Writes the record of frame i; `type` receives its chunk flags (1 palette,
  // 2 sound) and `size` its length in bytes. False when stopped or failed
  // (reported).
  bool Write(int32_t i, uint8_t& type, uint32_t& size);
  // The largest sound chunk written.
  uint32_t soundChunkMax() const { return soundMost_; }

 private:
  // Hands the sound writer what is due by the end of frame i. True when the
  // frame carries sound.
  bool PlaceSound(int32_t i);

  RunState& run_;
  qel::QelFile* out_;
  qel::sound::CSFile* sound_;
  uint32_t soundBytesPerSecond_;
  uint64_t soundGiven_ = 0;
  uint32_t soundMost_ = 0;
  uint8_t lastWritten_[768] = {};
  std::vector<uint32_t> words_;
  std::vector<uint8_t> blocks_;
  std::vector<uint8_t> chunk_;
};

bool RecordWriter::PlaceSound(int32_t i) {
  // The first frame carries one second of sound ahead of the picture.
  const uint64_t target =
      (uint64_t(i) + 1) * run_.duration10us * soundBytesPerSecond_ / 100000 + soundBytesPerSecond_;
  const uint32_t amount = target > soundGiven_ ? static_cast<uint32_t>((target - soundGiven_ + 3) & ~uint64_t{3}) : 0;
  const uint32_t placed = amount ? qel::sound::CSFilePut(sound_, amount) : 0;
  if (!placed) return false;
  soundMost_ = placed > soundMost_ ? placed : soundMost_;
  soundGiven_ += placed;
  return true;
}

bool RecordWriter::Write(int32_t i, uint8_t& type, uint32_t& size) {
  FrameSource& source = *run_.source;
  const int32_t n = run_.frameCount;
  const uint32_t blockCount = run_.layout.blockCount();
  int32_t rate = 0;
  const bool key = run_.KeyRule(i, &rate);
  qel::QelFileByteAlign(out_);
  if (run_.settings->ringFrame && i == n - 1) source.Rewind();
  bool changed = false;
  if (!source.Read(&changed)) return false;
  if (!ReadFrameWords(run_.runStream, blockCount, words_.data())) {
    qel::StatusMessage(qel::FileErrorText("Error reading the temporary file.", run_.runStreamName, 0), qel::MessageKind::kError);
    qel::RequestStop();
    return false;
  }
  const uint64_t frameStart = qel::QelFileGetPos(out_);
  // --seekable: the key frames the first pass coded (every block) also spell
  // out every colour, so that nothing of the frame depends on what the
  // decoder held before; the ring frame, which only leads back to the start,
  // is never one.
  const bool codedKey = run_.codedKey.empty() ? key : run_.codedKey[static_cast<size_t>(i)] != 0;
  const bool restart = codedKey && !run_.codedKey.empty() && !(run_.settings->ringFrame && i == n - 1);
  if (restart) {
    (void)EncodePaletteChunk(lastWritten_, source.palette(), false, chunk_);
    qel::QelFileWrite(out_, chunk_.data(), chunk_.size());
    type |= 1;
    std::memcpy(lastWritten_, source.palette(), 768);
  } else if (changed && EncodePaletteChunk(lastWritten_, source.palette(), !codedKey || i == 0, chunk_)) {
    qel::QelFileWrite(out_, chunk_.data(), chunk_.size());
    type |= 1;
    std::memcpy(lastWritten_, source.palette(), 768);
  }
  if (sound_ && PlaceSound(i)) type |= 2;
  GatherBlocks(source.pixels(), run_.layout, blocks_.data());
  if (!EncodeFrameSymbols(words_.data(), blocks_.data(), blockCount, run_.encoders)) {
    // The first pass counted these very symbols; a value that cannot be
    // coded means the input changed under us between the passes.
    qel::StatusMessage("Error: the input changed between the two passes.", qel::MessageKind::kError);
    qel::RequestStop();
    return false;
  }
  if (qel::QelFileWriteError(out_)) {
    qel::StatusMessage(DiskFullText(run_.outputName, qel::QelFileErrorNumber(out_)), qel::MessageKind::kError);
    qel::RequestStop();
  }
  qel::QelFileByteAlign(out_);
  PadTo(out_, 4);
  size = static_cast<uint32_t>(qel::QelFileGetPos(out_) - frameStart) | (restart ? kZanthRestartPointFlag : 0u);
  return true;
}

}  // namespace

bool SecondPass(RunState& run, qel::QelFile* out, qel::sound::CSFile* sound) {
  const int32_t n = run.frameCount;
  run.source->Rewind();
  qel::graphics::GFileSetStatusLabel(run.reader, "Zanthing");
  // The header and the tables are written twice: first as room, then, once
  // every frame is written, with the figures.
  HeaderFields header = FirstHeader(run);
  std::vector<uint32_t> sizes(static_cast<size_t>(n), 0);
  std::vector<uint8_t> types(static_cast<size_t>(n), 0);
  WriteHeader(out, header);
  WriteTables(out, sizes, types);
  if (!WriteTrees(run, out, header)) return false;
  qel::QelFileSetPos(run.runStream, 0);

  RecordWriter records(run, out, sound);
  run.source->StartPass();
  for (int32_t i = 0; i < n; ++i) {
    if (qel::StopRequested()) return false;
    if (!records.Write(i, types[static_cast<size_t>(i)], sizes[static_cast<size_t>(i)])) return false;
  }
  if (qel::StopRequested()) return false;
  header.soundChunkMax = records.soundChunkMax();
  header.trackFormat = sound ? qel::sound::CSFileTrackFormat(sound) : 0;
  qel::QelFileSetPos(out, 0);
  WriteHeader(out, header);
  WriteTables(out, sizes, types);
  if (qel::QelFileWriteError(out)) {
    qel::StatusMessage(DiskFullText(run.outputName, qel::QelFileErrorNumber(out)), qel::MessageKind::kError);
    qel::RequestStop();
    return false;
  }
  return true;
}

}  // namespace zanthc
