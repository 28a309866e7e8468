/*
 * Reads the sound stream of an AVI file as one run of bytes. Open or OpenMemory hand a byte source
 * to Start, which parses the layout, keeps the stored format bytes, decodes its fields and sums
 * the chunk sizes. Read then walks the chunk list, keeping the current chunk and the offset into
 * it, so each call continues where the last stopped until Rewind.
 */
#include "qelutil/input/avi_audio.h"

#include <cerrno>
#include <cstring>

#include "qelutil/input/avi_layout.h"
#include "qelutil/input/byte_source.h"
#include "qelutil/input/little_endian.h"

namespace qel::input {

using platform::ReadStatus;

AviAudioStream::AviAudioStream() = default;
AviAudioStream::~AviAudioStream() = default;

ReadStatus AviAudioStream::Open(const std::string& path) {
  auto source = OpenFileSource(path);
  if (!source) {
    return ReadStatus::Unsupported(std::string("cannot open the file (") + std::strerror(errno) + ")");
  }
  return Start(std::move(source));
}

ReadStatus AviAudioStream::OpenMemory(const uint8_t* data, size_t size) {
  return Start(MemorySource(data, size));
}

ReadStatus AviAudioStream::Start(std::unique_ptr<ByteSource> source) {
  auto layout = std::make_unique<AviLayout>();
  if (ReadStatus status = ParseAvi(*source, *layout); !status) return status;
  if (!layout->hasAudio) return ReadStatus::Unsupported("the film has no sound stream");
  // The layout parser refuses a sound format shorter than 16 bytes, so the fixed offsets up to 15
  // lie inside it.
  const std::vector<uint8_t>& f = layout->audioFormat;
  format_ = f;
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
  return ReadStatus::Ok();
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
    size_t take = std::min<size_t>(n - done, c.size - offsetInChunk_);
    if (take && !source_->ReadAt(c.offset + offsetInChunk_, out + done, take)) {
      failed_ = true;
      break;
    }
    done += take;
    offsetInChunk_ += static_cast<uint32_t>(take);
    // A chunk of size 0 is passed at once: take is 0, and the offset already reaches its size.
    if (offsetInChunk_ >= c.size) { ++chunk_; offsetInChunk_ = 0; }
  }
  return done;
}

}  // namespace qel::input
