#include "qelutil/sound/sound_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "qelutil/sound/dpcm_encoder.h"
#include "qelutil/sound/sound_reader.h"
#include "qelutil/qel_file.h"
#include "qelutil/switches.h"
#include "qelutil/sound/transform_encoder.h"

namespace qel::sound {

using namespace ::zanth;
namespace {

constexpr uint32_t kPresent = 1u << 30;
constexpr uint32_t kCompressed = 1u << 31;
constexpr uint32_t kStereo = 1u << 28;
constexpr uint32_t kSixteenBits = 1u << 29;
constexpr uint32_t kTransform = 1u << 27;
constexpr uint32_t kCosine = 1u << 26;
constexpr uint32_t kTrialSeconds = 6;

// The input's sound, once or as an endless loop of a fixed length.
class SoundFeed {
 public:
  SoundFeed(std::string name, SoundSettings settings, SoundProgress progress)
      : name_(std::move(name)), settings_(settings), progress_(progress) {}
  ~SoundFeed() { SFileClose(reader_); }

  bool Open() {
    reader_ = SFileOpen(name_, settings_, progress_);
    return reader_ != nullptr;
  }
  SoundFormat format() const { return SFileGetFormat(reader_); }
  void Loop(uint64_t periodBytes) { period_ = periodBytes; }
  bool failed() const { return failed_; }

  // Up to `bytes` bytes (whole sample frames); 0 at the end or on an error.
  size_t Read(uint8_t* out, size_t bytes) {
    const SoundFormat f = format();
    size_t done = 0;
    while (done < bytes && !failed_) {
      size_t want = bytes - done;
      if (period_ != 0) {
        if (position_ == period_) {
          // The loop starts again: read the input once more from its start.
          SFileClose(reader_);
          reader_ = nullptr;
          position_ = 0;
          if (!Open()) {
            failed_ = true;
            break;
          }
        }
        want = static_cast<size_t>(std::min<uint64_t>(want, period_ - position_));
      }
      size_t got = 0;
      while (got < want && !SFileEnded(reader_)) got += SFileGet(reader_, out + done + got, want - got);
      if (SFileFailed(reader_)) {
        failed_ = true;
        break;
      }
      if (got < want && period_ != 0) {
        // Input shorter than the loop: silence fills it.
        std::memset(out + done + got, f.bits == 8 ? 0x80 : 0, want - got);
        got = want;
      }
      done += got;
      position_ += got;
      if (got < want) break;
    }
    return done;
  }

 private:
  std::string name_;
  SoundSettings settings_;
  SoundProgress progress_;
  SFile* reader_ = nullptr;
  uint64_t period_ = 0;  // loop length in bytes; 0 = no loop
  uint64_t position_ = 0;
  bool failed_ = false;
};

}  // namespace

struct CSFile {
  std::unique_ptr<SoundFeed> feed;
  SoundFormat format;
  int level = 0;
  SoundChunkSink sink;
  SoundProgress progress = nullptr;
  bool failed = false;

  // Transform coding: input values (16-bit, interleaved) from value
  // `windowStart` on, the blocks coded so far and the values placed in chunks.
  std::unique_ptr<TransformEncoder> encoder;
  TransformVariant variant = TransformVariant::kCosine;
  std::vector<int16_t> window;
  uint64_t windowStart = 0;
  uint64_t inputValues = 0;
  bool inputEnded = false;
  uint64_t blocks = 0;
  uint64_t placedValues = 0;

  std::vector<uint8_t> chunk;
  std::vector<uint8_t> pcm;
  std::vector<uint8_t> ahead;    // lossless: input read and not yet placed

  void ReadInput(uint64_t upTo) {
    while (!inputEnded && inputValues < upTo) {
      pcm.resize(16384);
      const size_t got = feed->Read(pcm.data(), pcm.size());
      if (got == 0) {
        inputEnded = true;
        failed = failed || feed->failed();
        break;
      }
      for (size_t i = 0; i + 1 < got; i += 2) window.push_back(static_cast<int16_t>(pcm[i] | pcm[i + 1] << 8));
      inputValues += got / 2;
    }
  }

  bool Emit(uint32_t decodedLength) {
    const uint32_t total = static_cast<uint32_t>(chunk.size());
    std::memcpy(chunk.data(), &total, 4);
    std::memcpy(chunk.data() + 4, &decodedLength, 4);
    if (!sink || !sink(chunk.data(), chunk.size())) {
      failed = true;
      if (progress) progress("Error writing to disk - probably out of disk space.", qel::ProgressKind::kError);
      return false;
    }
    return true;
  }

  // The next `bytes` bytes of the input (read as needed) at the start of
  // `ahead`; fewer at its end.
  size_t Ahead(size_t bytes) {
    if (ahead.size() < bytes) {
      const size_t had = ahead.size();
      ahead.resize(bytes);
      ahead.resize(had + feed->Read(ahead.data() + had, bytes - had));
    }
    return std::min(bytes, ahead.size());
  }

  // Places the whole request in one chunk, so that the sound keeps its lead
  // of one second over the picture at every frame: a player's device plays
  // from that lead, and sound held back for a later frame would leave it
  // short (a device that runs dry plays silence in the middle of the film).
  // With a loop the last requests end exactly where the ring frame's loop
  // takes the sound up, as the frames ask for it.
  uint32_t PutLossless(uint32_t bytes) {
    const size_t got = Ahead(bytes / format.blockAlign() * format.blockAlign());
    if (got == 0) {
      failed = failed || feed->failed();
      return 0;
    }
    chunk.assign(8, 0);
    DpcmEncode(ahead.data(), got, format, chunk);
    if (!Emit(static_cast<uint32_t>(got))) return 0;
    ahead.erase(ahead.begin(), ahead.begin() + static_cast<std::ptrdiff_t>(got));
    return static_cast<uint32_t>(got);
  }

  uint32_t PutTransform(uint32_t bytes) {
    const uint64_t values = bytes / format.blockAlign() * format.channels;
    const uint64_t target = placedValues + values;
    ReadInput(target);
    if (failed) return 0;
    const uint64_t placedNow = std::min(target, inputValues) - placedValues;
    if (placedNow == 0) return 0;
    placedValues += placedNow;

    chunk.assign(8, 0);
    const uint64_t hop = encoder->hopValues();
    const uint32_t blockValues = encoder->blockValues();
    std::vector<int16_t> block(blockValues);
    // Enough blocks that the decoder has delivered every placed value; the
    // part of the last block beyond them waits in the decoder for the next
    // chunk.
    while (blocks * hop < placedValues) {
      const uint64_t first = blocks * hop;
      ReadInput(first + blockValues);
      if (failed) return 0;
      for (uint32_t i = 0; i < blockValues; ++i) {
        const uint64_t at = first + i;
        block[i] = at < inputValues ? window[static_cast<size_t>(at - windowStart)] : 0;
      }
      encoder->EncodeBlock(block.data(), chunk);
      ++blocks;
      const uint64_t drop = std::min<uint64_t>(blocks * hop, inputValues) - windowStart;
      window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(drop));
      windowStart += drop;
    }
    const uint32_t decoded = static_cast<uint32_t>(placedNow * 2);
    return Emit(decoded) ? decoded : 0;
  }
};

void CSFileCommandline(std::string& line, CSFileSettings* s) {
  s->lossyLevel = qel::GetSwitchNum(line, 'L', s->lossyLevel);
  s->rate = static_cast<uint32_t>(qel::GetSwitchNum(line, 'R', static_cast<int32_t>(s->rate)));
  s->bits = static_cast<uint32_t>(qel::GetSwitchNum(line, 'B', static_cast<int32_t>(s->bits)));
  s->channels = static_cast<uint32_t>(qel::GetSwitchNum(line, 'C', static_cast<int32_t>(s->channels)));
}

CSFile* CSFileOpen(const std::string& input, const CSFileOptions& options, SoundProgress progress) {
  auto file = std::make_unique<CSFile>();
  file->progress = progress;
  file->level = std::clamp(options.settings.lossyLevel, 0, 9);
  SoundSettings s;
  s.rate = options.settings.rate;
  s.bits = file->level > 0 ? 16 : options.settings.bits;  // transform tracks are 16-bit
  s.channels = options.settings.channels;
  s.track = options.track;
  s.startMs = options.startMs;
  s.endMs = options.endMs;
  file->feed = std::make_unique<SoundFeed>(input, s, progress);
  if (!file->feed->Open()) return nullptr;
  file->format = file->feed->format();
  if (options.ringFrame && options.lengthMs != 0) {
    const uint64_t frames = uint64_t{options.lengthMs} * file->format.rate / 1000;
    file->feed->Loop(frames * file->format.blockAlign());
  }
  if (file->level > 0) {
    SoundFeed sample(input, s, nullptr);
    std::vector<int16_t> values;
    if (sample.Open()) {
      std::vector<uint8_t> pcm(uint64_t{kTrialSeconds} * file->format.bytesPerSecond());
      pcm.resize(sample.Read(pcm.data(), pcm.size()));
      values.resize(pcm.size() / 2);
      std::memcpy(values.data(), pcm.data(), values.size() * 2);
    }
    // Judged at the middle level for every level, so that a sound keeps its
    // variant and lossier levels always give smaller files.
    file->variant = ChooseTransformVariant(values, file->format.rate, file->format.channels, 5);
    file->encoder = std::make_unique<TransformEncoder>(file->format.rate, file->format.channels, file->variant,
                                                       file->level);
  }
  return file.release();
}

void CSFileSetOutput(CSFile* file, SoundChunkSink sink) { file->sink = std::move(sink); }

void CSFileSetOutput(CSFile* file, qel::QelFile* output) {
  file->sink = [output](const uint8_t* data, size_t size) {
    return qel::QelFileWrite(output, data, size) == size && !qel::QelFileWriteError(output);
  };
}

uint32_t CSFilePut(CSFile* file, uint32_t bytes) {
  if (file->failed) return 0;
  return file->encoder ? file->PutTransform(bytes) : file->PutLossless(bytes);
}

SoundFormat CSFileGetFormat(const CSFile* file) { return file->format; }

uint32_t CSFileTrackFormat(const CSFile* file) {
  uint32_t d = file->format.rate | kPresent | kCompressed;
  if (file->format.channels == 2) d |= kStereo;
  if (file->format.bits == 16) d |= kSixteenBits;
  if (file->encoder) d |= kTransform | (file->variant == TransformVariant::kCosine ? kCosine : 0);
  return d;
}

void CSFileClose(CSFile* file) { delete file; }

}  // namespace qel::sound
