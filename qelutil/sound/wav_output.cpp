/*
 * Writes a WAV file through libsndfile's virtual I/O into a QelFile. The Vio callbacks send
 * libsndfile's length, seek, read, write and tell calls to the WavOutput's file, and sound bytes
 * pass through sf_write_raw unchanged. WavOutput tracks where the sound data ends, so that while
 * Finish closes the file the single pad byte written after odd-length data can be dropped. Write
 * calls must come before Finish, and ok() is false after it.
 */
#include "qelutil/sound/wav_output.h"

#include "qelutil/sound/sndfile_io.h"

namespace qel::sound {
namespace {

QelFile* FileOf(void* user) { return static_cast<WavOutput*>(user)->file(); }

sf_count_t VioLength(void* user) { return SndfileLength(FileOf(user)); }

sf_count_t VioSeek(sf_count_t offset, int whence, void* user) { return SndfileSeek(FileOf(user), offset, whence); }

sf_count_t VioRead(void* data, sf_count_t count, void* user) {
  return static_cast<sf_count_t>(QelFileRead(FileOf(user), data, static_cast<size_t>(count)));
}

sf_count_t VioWrite(const void* data, sf_count_t count, void* user) {
  // The tools' WAV files have always ended with the sound: the pad byte
  // RIFF puts after odd data is left out, so they stay as they were.
  if (static_cast<WavOutput*>(user)->IsPadByte(QelFileGetPos(FileOf(user)), static_cast<uint64_t>(count)))
    return count;
  return static_cast<sf_count_t>(QelFileWrite(FileOf(user), data, static_cast<size_t>(count)));
}

sf_count_t VioTell(void* user) { return SndfileTell(FileOf(user)); }

}  // namespace

struct WavOutput::Sound {
  SF_VIRTUAL_IO io{VioLength, VioSeek, VioRead, VioWrite, VioTell};
  SNDFILE* file = nullptr;
  ~Sound() {
    if (file) sf_close(file);
  }
};

WavOutput::WavOutput(QelFile* file, uint32_t rate, uint32_t bits, uint32_t channels)
    : file_(file), sound_(std::make_unique<Sound>()) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = static_cast<int>(channels);
  info.format = SF_FORMAT_WAV | (bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
  sound_->file = sf_open_virtual(&sound_->io, SFM_WRITE, &info, this);
  // The data end starts at the file position after opening, and each successful Write moves it
  // forward by the bytes written.
  dataEnd_ = QelFileGetPos(file_);
}

WavOutput::~WavOutput() = default;

bool WavOutput::ok() const { return sound_->file != nullptr; }

bool WavOutput::IsPadByte(uint64_t position, uint64_t bytes) const {
  // Only a one-byte write during close, exactly at an odd data end, counts as the pad byte. For
  // example, 3 sound bytes after a 44-byte header end at 47, so a 1-byte write at 47 is skipped.
  return closing_ && bytes == 1 && position == dataEnd_ && (dataEnd_ & 1);
}

bool WavOutput::Write(const uint8_t* bytes, size_t n) {
  if (!ok() || sf_write_raw(sound_->file, bytes, static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n))
    return false;
  dataEnd_ += n;
  return !QelFileWriteError(file_);
}

bool WavOutput::Finish() {
  if (!ok()) return false;
  closing_ = true;
  // The handle is cleared even when the close fails, so ok() then reports false and the Sound
  // destructor does not close the file a second time.
  const bool closed = sf_close(sound_->file) == 0;
  sound_->file = nullptr;
  return closed && !QelFileWriteError(file_);
}

}  // namespace qel::sound
