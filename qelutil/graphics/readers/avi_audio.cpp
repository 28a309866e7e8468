/*
 * Reads the sound stream of an AVI as one continuous run of bytes. Open and OpenMemory build a
 * ByteSource and hand it to Start, which parses the layout, reads the format fields, totals the
 * chunk sizes and takes ownership. Read then walks audioChunks with the chunk_ and offsetInChunk_
 * cursor, which Rewind resets to the start.
 */
#include "qelutil/graphics/readers/avi_audio.h"

#include <cerrno>
#include <cstring>

#include "qelutil/graphics/readers/avi_layout.h"
#include "qelutil/graphics/readers/frame_decoder.h"

namespace qelgfx {

AviAudioStream::AviAudioStream() = default;
AviAudioStream::~AviAudioStream() = default;

bool AviAudioStream::Open(const std::string& path, std::string& error) {
  auto source = OpenFileSource(path);
  if (!source) {
    error = std::string("cannot open the file (") + std::strerror(errno) + ")";
    return false;
  }
  return Start(std::move(source), error);
}

bool AviAudioStream::OpenMemory(const uint8_t* data, size_t size, std::string& error) {
  // The bytes are not copied, so they must stay valid while the stream reads them.
  return Start(MemorySource(data, size), error);
}

bool AviAudioStream::Start(std::unique_ptr<ByteSource> source, std::string& error) {
  auto layout = std::make_unique<AviLayout>();
  if (!ParseAvi(*source, *layout, error)) return false;
  // Members change only after the parse succeeds and a sound stream exists.
  if (!layout->hasAudio) { error = "the film has no sound stream"; return false; }
  const std::vector<uint8_t>& f = layout->audioFormat;
  format_ = f;
  // Offsets follow the WAVEFORMATEX layout: tag 0, channels 2, sample rate 4, block align 12, bits
  // per sample 14.
  formatTag_ = Le16(&f[0]);
  channels_ = Le16(&f[2]);
  samplesPerSecond_ = Le32(&f[4]);
  blockAlign_ = Le16(&f[12]);
  bitsPerSample_ = Le16(&f[14]);
  totalBytes_ = 0;
  for (const AviChunk& c : layout->audioChunks) totalBytes_ += c.size;
  source_ = std::move(source);
  layout_ = std::move(layout);
  Rewind();
  return true;
}

void AviAudioStream::Rewind() {
  chunk_ = 0;
  offsetInChunk_ = 0;
  failed_ = false;
}

size_t AviAudioStream::Read(void* destination, size_t n) {
  if (!layout_ || failed_) return 0;
  auto* out = static_cast<uint8_t*>(destination);
  size_t done = 0;
  while (done < n && chunk_ < layout_->audioChunks.size()) {
    const AviChunk& c = layout_->audioChunks[chunk_];
    // A zero-size chunk gives take 0 and is stepped over by the size check below.
    size_t take = std::min<size_t>(n - done, c.size - offsetInChunk_);
    if (take && !source_->ReadAt(c.offset + offsetInChunk_, out + done, take)) {
      // A failed read sticks: later calls return 0 until Rewind.
      failed_ = true;
      break;
    }
    done += take;
    offsetInChunk_ += static_cast<uint32_t>(take);
    if (offsetInChunk_ >= c.size) { ++chunk_; offsetInChunk_ = 0; }
  }
  // Fewer than n bytes means the end of the stream or a failed read.
  return done;
}

}  // namespace qelgfx
