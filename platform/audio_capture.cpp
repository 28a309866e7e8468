/*
 * Keeps one process-wide map from file name to a shared AudioCapture, guarded by its own mutex, so
 * every output that resolves to the same name appends to the same open WAV file. OpenAudioCapture
 * and OpenNamedAudioCapture build a file name from the ZANTH_AUDIO_CAPTURE base. OpenCaptureFile
 * then either reuses an entry whose format matches or replaces it with a new file opened through
 * libsndfile's virtual I/O over a SndfileStream. Writes go through AudioCapture::Write, which
 * holds back trailing bytes so sf_write_raw only ever receives whole sample frames.
 * CloseAudioCaptures drops the map's references, and each capture calls sf_close in its destructor
 * body before its members are destroyed.
 */
#include "platform/audio_capture.h"

#include <sndfile.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/files.h"
#include "platform/sndfile_stream.h"

namespace platform {

class AudioCapture {
 public:
  // Takes ownership of the stream and the opened SNDFILE; rate, channels and bits are kept only
  // for SameFormat checks on later opens.
  AudioCapture(std::unique_ptr<SndfileStream> stream, SNDFILE* file, uint32_t rate, int channels, int bits)
      : stream_(std::move(stream)), file_(file), rate_(rate), channels_(channels), bits_(bits) {}
  ~AudioCapture() { sf_close(file_); }
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  bool SameFormat(uint32_t rate, int channels, int bits) const {
    return rate == rate_ && channels == channels_ && bits == bits_;
  }

  // Devices that play on threads of their own write from there; two files
  // playing the same track number share the file.
  void Write(const uint8_t* bytes, size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Bytes per interleaved frame, e.g. stereo 16-bit gives 2 * 16 / 8 = 4.
    const size_t frame = static_cast<size_t>(channels_ * bits_ / 8);
    partial_.insert(partial_.end(), bytes, bytes + count);
    // With a 4-byte frame and 10 bytes buffered, whole is 8; the 2 leftover bytes stay in partial_
    // for the next call.
    const size_t whole = partial_.size() - partial_.size() % frame;
    if (whole == 0) return;
    sf_write_raw(file_, partial_.data(), static_cast<sf_count_t>(whole));
    partial_.erase(partial_.begin(), partial_.begin() + static_cast<long>(whole));
  }

 private:
  std::unique_ptr<SndfileStream> stream_;  // what libsndfile writes; closed after it
  SNDFILE* file_;
  uint32_t rate_;
  int channels_;
  int bits_;
  // Bytes received but not yet written; after each Write it holds fewer than one frame.
  std::vector<uint8_t> partial_;
  std::mutex mutex_;
};

namespace {

// Open capture files by name; they live until CloseAudioCaptures or exit.
// Outputs open theirs from more than one thread.
struct Captures {
  std::mutex mutex;
  // Shared ownership lets several players of one track keep the same capture, and the map's own
  // reference keeps it open after they let go.
  std::map<std::string, std::shared_ptr<AudioCapture>> files;
};

Captures& OpenCaptures() {
  static Captures captures;
  return captures;
}

// The capture file `name`, kept open and appended to while the format stays
// the same.
std::shared_ptr<AudioCapture> OpenCaptureFile(const std::string& name, uint32_t sampleRate, int channels,
                                              int bitsPerSample) {
  Captures& captures = OpenCaptures();
  std::lock_guard<std::mutex> lock(captures.mutex);
  auto it = captures.files.find(name);
  if (it != captures.files.end()) {
    // An unchanged format returns the open capture, so new sound is appended rather than starting
    // over.
    if (it->second->SameFormat(sampleRate, channels, bitsPerSample)) return it->second;
    captures.files.erase(it);  // closes the old file before it is written anew
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(sampleRate);
  info.channels = channels;
  // Any bit depth other than 16 is written as unsigned 8-bit PCM.
  info.format = SF_FORMAT_WAV | (bitsPerSample == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_U8);
  auto stream = std::make_unique<SndfileStream>();
  // O_TRUNC empties whatever the file held before, so a reopened name starts a fresh recording.
  stream->fd = OpenFile(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!stream->fd) {
    std::fprintf(stderr, "Cannot write sound capture %s: System error : %s.\n", name.c_str(), std::strerror(errno));
    // Nothing is stored in the map on failure, so a later open of the same name tries again.
    return nullptr;
  }
  // stream.get() is the pointer libsndfile hands back to the SndfileStreamIo callbacks, which is
  // why the stream moves into the capture that owns the SNDFILE.
  SNDFILE* file = sf_open_virtual(SndfileStreamIo(), SFM_WRITE, &info, stream.get());
  if (!file) {
    std::fprintf(stderr, "Cannot write sound capture %s: %s\n", name.c_str(), sf_strerror(nullptr));
    return nullptr;
  }
  sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  auto capture = std::make_shared<AudioCapture>(std::move(stream), file, sampleRate, channels, bitsPerSample);
  captures.files[name] = capture;
  return capture;
}

const char* CaptureBase() {
  // An empty value counts as unset.
  const char* base = std::getenv("ZANTH_AUDIO_CAPTURE");
  return base && *base ? base : nullptr;
}

// 16 hexadecimal digits of the FNV-1a hash of `text`.
std::string HashDigits(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

// Where the extension of the file's own name begins (the end without one).
size_t ExtensionAt(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "a.b/out" returns 7, so it has no
  // extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path.size();
  return dot;
}

}  // namespace

std::string AudioCapturePath(const std::string& path, int trackIndex) {
  // Without an extension the suffix goes at the end: "dir/cap" with track 3 gives "dir/cap_3".
  if (trackIndex == 0) return path;
  const size_t dot = ExtensionAt(path);
  return path.substr(0, dot) + "_" + std::to_string(trackIndex) + path.substr(dot);
}

std::shared_ptr<AudioCapture> OpenAudioCapture(int trackIndex, uint32_t sampleRate, int channels, int bitsPerSample) {
  const char* base = CaptureBase();
  if (!base) return nullptr;
  return OpenCaptureFile(AudioCapturePath(base, trackIndex), sampleRate, channels, bitsPerSample);
}

std::string NamedCapturePath(const std::string& path, const std::string& group, const std::string& name) {
  std::string safe;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    safe += plain ? c : '_';
  }
  const size_t slash = path.find_last_of('/');
  const size_t dot = ExtensionAt(path);
  const std::string head = path.substr(0, dot) + "_" + group + "_";
  const std::string tail = path.substr(dot);
  // Only the file's own name counts against NAME_MAX: "d/out.wav" with group "g" gives head
  // "d/out_g_" (8) minus the 2 directory bytes, plus ".wav" (4), so fixedBytes is 10.
  const size_t fixedBytes = head.size() - (slash == std::string::npos ? 0 : slash + 1) + tail.size();
  const bool fits = fixedBytes + safe.size() <= NAME_MAX;
  if (fits && safe == name) return head + safe + tail;
  const std::string hash = "." + HashDigits(name);
  // Room for the kept name after the 17 bytes of "." and digits, clamped to 0 when the fixed parts
  // alone reach the limit; with NAME_MAX 255 and fixedBytes 10 that leaves 228.
  const size_t room = NAME_MAX > fixedBytes + hash.size() ? NAME_MAX - fixedBytes - hash.size() : 0;
  if (safe.size() > room) safe.resize(room);
  return head + safe + hash + tail;
}

std::shared_ptr<AudioCapture> OpenNamedAudioCapture(const std::string& group, const std::string& name,
                                                    uint32_t sampleRate, int channels) {
  const char* base = CaptureBase();
  if (!base) return nullptr;
  // Named outputs are always captured as 16-bit samples.
  return OpenCaptureFile(NamedCapturePath(base, group, name), sampleRate, channels, 16);
}

void AudioCaptureWrite(AudioCapture& capture, const uint8_t* bytes, size_t count) { capture.Write(bytes, count); }

void AudioCaptureWriteSamples(AudioCapture& capture, const int16_t* samples, size_t count) {
  // Little-endian bytes, as the capture takes them.
  std::vector<uint8_t> bytes(count * 2);
  for (size_t i = 0; i < count; ++i) {
    // Casting to uint16_t before splitting makes negative samples give their two's-complement
    // bytes: -2 becomes 0xFE then 0xFF.
    bytes[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
  }
  capture.Write(bytes.data(), bytes.size());
}

// Clearing drops only the map's references; a capture still held by an output stays open until its
// last holder releases it.
void CloseAudioCaptures() {
  Captures& captures = OpenCaptures();
  std::lock_guard<std::mutex> lock(captures.mutex);
  captures.files.clear();
}

}  // namespace platform
