/*
 * Writes sound as a WAV file through libsndfile's virtual I/O, so every header and data write the
 * library makes lands in a QelFile. Each callback finds that file through the WavOutput passed as
 * user data. The constructor opens the writer and notes where the data starts, and Write passes
 * raw bytes through while advancing dataEnd_. Finish closes the writer; during that close,
 * VioWrite drops a one-byte write that IsPadByte matches at an odd end of data.
 */
#include "tools/audiox/wav_output.h"

namespace audiox {
namespace {

qel::QelFile* FileOf(void* user) { return static_cast<WavOutput*>(user)->file(); }

sf_count_t VioLength(void* user) { return static_cast<sf_count_t>(qel::QelFileSize(FileOf(user))); }

sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
  qel::QelFile* f = FileOf(user);
  sf_count_t base = 0;
  // SEEK_SET keeps a base of 0. A negative target, or a SetPos that fails, reports -1 to
  // libsndfile.
  if (whence == SEEK_CUR) base = static_cast<sf_count_t>(qel::QelFileGetPos(f));
  if (whence == SEEK_END) base = static_cast<sf_count_t>(qel::QelFileSize(f));
  if (base + offset < 0 || !qel::QelFileSetPos(f, static_cast<uint64_t>(base + offset))) return -1;
  return base + offset;
}

sf_count_t VioRead(void* data, sf_count_t count, void* user) {
  return static_cast<sf_count_t>(qel::QelFileRead(FileOf(user), data, static_cast<size_t>(count)));
}

sf_count_t VioWrite(const void* data, sf_count_t count, void* user) {
  // The files Audiox has always written end with the sound: the pad byte
  // RIFF puts after odd data is left out, so they stay as they were.
  if (static_cast<WavOutput*>(user)->IsPadByte(qel::QelFileGetPos(FileOf(user)), static_cast<uint64_t>(count)))
    return count;
  return static_cast<sf_count_t>(qel::QelFileWrite(FileOf(user), data, static_cast<size_t>(count)));
}

sf_count_t VioTell(void* user) { return static_cast<sf_count_t>(qel::QelFileGetPos(FileOf(user))); }

}  // namespace

WavOutput::WavOutput(qel::QelFile* file, uint32_t rate, uint32_t bits, uint32_t channels) : file_(file) {
  io_ = {VioLength, VioSeek, VioRead, VioWrite, VioTell};
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = static_cast<int>(channels);
  info.format = SF_FORMAT_WAV | (bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
  sound_ = sf_open_virtual(&io_, SFM_WRITE, &info, this);
  // The file position right after opening is taken as the start of the data.
  dataEnd_ = qel::QelFileGetPos(file_);
}

bool WavOutput::IsPadByte(uint64_t position, uint64_t bytes) const {
  // Example: with dataEnd_ at 485, which is odd, a single byte written at 485 while closing is
  // skipped. Any other write, or any write before Finish, passes through.
  return closing_ && bytes == 1 && position == dataEnd_ && (dataEnd_ & 1);
}

WavOutput::~WavOutput() {
  if (sound_) sf_close(sound_);
}

bool WavOutput::Write(const uint8_t* bytes, size_t n) {
  // sf_write_raw returning fewer bytes than n counts as a failure. dataEnd_ only grows on full
  // writes.
  if (!sound_ || sf_write_raw(sound_, bytes, static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n)) return false;
  dataEnd_ += n;
  return !qel::QelFileWriteError(file_);
}

bool WavOutput::Finish() {
  if (!sound_) return false;
  closing_ = true;
  const bool closed = sf_close(sound_) == 0;
  // Clearing sound_ keeps the destructor from closing a second time and makes any later Write or
  // Finish fail.
  sound_ = nullptr;
  return closed && !qel::QelFileWriteError(file_);
}

}  // namespace audiox
