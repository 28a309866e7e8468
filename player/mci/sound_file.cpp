/*
 * Reads sound files for the multimedia devices through the script's file layer. ReadMciFile loads
 * a whole file into memory. ProbeMciSoundFile opens a file with libsndfile over virtual I/O on the
 * file layer only to learn its rate, channels and frame count, and closes it again.
 * SoundFileReader decodes bytes already in memory, and its static callbacks serve libsndfile from
 * bytes_ with at_ as the read position. With `raw` set, the data is taken as headerless 16-bit
 * little-endian stereo at 44100 frames a second.
 */
#include "player/mci/sound_file.h"

#include <algorithm>
#include <cstring>

#include "player/file_layer.h"

namespace zanth {

// A file longer than kMciMaxFileBytes is refused before any memory is taken. An empty file gives
// an empty vector without a read. A read that returns fewer bytes than the length fails as
// Truncated.
platform::ReadResult<std::vector<uint8_t>> ReadMciFile(const std::string& name) {
  BufferedFile* file = FileOpenMedia(kFileBufferBytes, name);
  if (!file) return platform::ReadStatus::Unsupported("The file '" + name + "' cannot be opened.");
  const uint64_t length = FileLength(file);
  if (length > kMciMaxFileBytes) {
    FileClose(file);
    return platform::ReadStatus::OutOfMemory("The file '" + name + "' is too large to play (more than 1 GB).");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(length), 0);
  const size_t got = length ? FileReadBytes(file, bytes.data(), bytes.size()) : 0;
  FileClose(file);
  if (got != bytes.size()) return platform::ReadStatus::Truncated("The file '" + name + "' cannot be read.");
  return bytes;
}

namespace {

// libsndfile's virtual I/O over a file of the file layer.
sf_count_t FileLengthOf(void* file) { return static_cast<sf_count_t>(FileLength(static_cast<BufferedFile*>(file))); }

// An offset that lands before the start is clamped to 0, so a seek of -10 from position 4 lands at
// 0. The position asked for is returned as it is, and a seek past the end is not clamped.
sf_count_t FileSeekIn(sf_count_t offset, int whence, void* data) {
  auto* file = static_cast<BufferedFile*>(data);
  const sf_count_t base = whence == SEEK_CUR   ? static_cast<sf_count_t>(FileTell(file))
                          : whence == SEEK_END ? static_cast<sf_count_t>(FileLength(file))
                                               : 0;
  const sf_count_t target = std::max<sf_count_t>(0, base + offset);
  FileSeek(file, static_cast<uint64_t>(target));
  return target;
}

// The count is cut to the bytes left, so the file layer is never asked past the end. At byte 90 of
// 100, asking for 20 reads 10.
sf_count_t FileReadFrom(void* to, sf_count_t count, void* data) {
  if (count <= 0) return 0;
  auto* file = static_cast<BufferedFile*>(data);
  const uint64_t at = FileTell(file), length = FileLength(file);
  if (at >= length) return 0;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(count), length - at));
  return static_cast<sf_count_t>(FileReadBytes(file, to, want));
}

sf_count_t FileTellIn(void* data) { return static_cast<sf_count_t>(FileTell(static_cast<BufferedFile*>(data))); }

// Files are only opened with SFM_READ, so any write is answered with nothing written.
sf_count_t NoWrite(const void*, sf_count_t, void*) { return 0; }

// A raw file has no header, so libsndfile must be given its format, rate and channels before it
// opens the file.
void SetRawDiscAudio(SF_INFO& info) {
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
}

}  // namespace

platform::ReadResult<SoundFileFacts> ProbeMciSoundFile(const std::string& name, bool raw) {
  BufferedFile* file = FileOpenMedia(kFileBufferBytes, name);
  if (!file) return platform::ReadStatus::Unsupported("The file '" + name + "' cannot be opened.");
  if (FileLength(file) > kMciMaxFileBytes) {
    FileClose(file);
    return platform::ReadStatus::OutOfMemory("The file '" + name + "' is too large to play (more than 1 GB).");
  }
  SF_VIRTUAL_IO io = {&FileLengthOf, &FileSeekIn, &FileReadFrom, &NoWrite, &FileTellIn};
  SF_INFO info{};
  if (raw) SetRawDiscAudio(info);
  SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, file);
  if (!sound) {
    platform::ReadStatus refused = platform::ReadStatus::Unsupported("The file '" + name + "' is not a sound file (" +
                                                                     sf_strerror(nullptr) + ").");
    FileClose(file);
    return refused;
  }
  sf_close(sound);
  FileClose(file);
  // This range is narrower than the one SoundFileReader::Open accepts, where any positive rate
  // passes.
  if (info.samplerate < 1000 || info.samplerate > 384000 || info.channels <= 0 || info.frames < 0)
    return platform::ReadStatus::Unsupported("The file '" + name + "' holds no sound that can be played.");
  SoundFileFacts facts;
  facts.sampleRate = static_cast<uint32_t>(info.samplerate);
  facts.channels = info.channels;
  facts.frames = static_cast<uint64_t>(info.frames);
  return facts;
}

// The reader is made on the heap because libsndfile is handed reader.get() as the data pointer of
// every callback. If opening fails, the returned status drops the reader, and its destructor
// closes file_ if it was opened.
platform::ReadResult<std::unique_ptr<SoundFileReader>> SoundFileReader::Open(std::vector<uint8_t> bytes, bool raw) {
  std::unique_ptr<SoundFileReader> reader(new SoundFileReader);
  reader->bytes_ = std::move(bytes);
  if (raw) SetRawDiscAudio(reader->info_);
  static SF_VIRTUAL_IO io = {&SoundFileReader::Length, &SoundFileReader::SeekTo, &SoundFileReader::ReadBytes,
                             &NoWrite, &SoundFileReader::Tell};
  reader->file_ = sf_open_virtual(&io, SFM_READ, &reader->info_, reader.get());
  if (!reader->file_) return platform::ReadStatus::Unsupported(sf_strerror(nullptr));
  if (reader->info_.samplerate <= 0 || reader->info_.channels <= 0 || reader->info_.frames < 0)
    return platform::ReadStatus::Unsupported("the file holds no sound");
  // Float files hold samples beyond full scale now and then; clip them
  // rather than let them wrap.
  sf_command(reader->file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return reader;
}

SoundFileReader::~SoundFileReader() {
  if (file_) sf_close(file_);
}

// The frame is clamped to Frames() before it is passed to sf_seek.
void SoundFileReader::Seek(uint64_t frame) {
  frame = std::min<uint64_t>(frame, Frames());
  sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET);
}

// When the channel counts match, frames are decoded straight into `out`. Otherwise they go through
// scratch_: for stereo output, mono is doubled and of more channels the first two are kept. For
// mono output, the first two channels are averaged in 32 bits, so 100 and 301 give 200.
size_t SoundFileReader::Read(int16_t* out, size_t frames, int outChannels) {
  const int channels = Channels();
  if (channels == outChannels) {
    const sf_count_t got = sf_readf_short(file_, out, static_cast<sf_count_t>(frames));
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
  scratch_.resize(frames * static_cast<size_t>(channels));
  const sf_count_t n = sf_readf_short(file_, scratch_.data(), static_cast<sf_count_t>(frames));
  const size_t got = n > 0 ? static_cast<size_t>(n) : 0;
  for (size_t i = 0; i < got; ++i) {
    const int16_t* in = scratch_.data() + i * static_cast<size_t>(channels);
    if (outChannels == 2) {
      // Mono doubled; of more channels the first two.
      out[2 * i] = in[0];
      out[2 * i + 1] = channels > 1 ? in[1] : in[0];
    } else {
      out[i] = static_cast<int16_t>((int32_t{in[0]} + in[1]) / 2);
    }
  }
  return got;
}

sf_count_t SoundFileReader::Length(void* self) {
  return static_cast<sf_count_t>(static_cast<SoundFileReader*>(self)->bytes_.size());
}

// at_ may move past the size; ReadBytes then gives nothing until it is moved back.
sf_count_t SoundFileReader::SeekTo(sf_count_t offset, int whence, void* self) {
  auto* r = static_cast<SoundFileReader*>(self);
  const sf_count_t size = static_cast<sf_count_t>(r->bytes_.size());
  sf_count_t base = whence == SEEK_CUR ? r->at_ : whence == SEEK_END ? size : 0;
  sf_count_t target = base + offset;
  if (target < 0) target = 0;
  r->at_ = target;
  return target;
}

// Copies from bytes_ at at_ and advances at_. Asking for 8 bytes with 5 left copies 5.
sf_count_t SoundFileReader::ReadBytes(void* to, sf_count_t count, void* self) {
  auto* r = static_cast<SoundFileReader*>(self);
  const sf_count_t size = static_cast<sf_count_t>(r->bytes_.size());
  if (count <= 0 || r->at_ >= size) return 0;
  const sf_count_t n = std::min(count, size - r->at_);
  std::memcpy(to, r->bytes_.data() + r->at_, static_cast<size_t>(n));
  r->at_ += n;
  return n;
}

sf_count_t SoundFileReader::Tell(void* self) { return static_cast<SoundFileReader*>(self)->at_; }

}  // namespace zanth
