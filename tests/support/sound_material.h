#pragma once
// Sound for tests, fuzz seeds and benchmarks: test signals, WAV and AVI file
// images around PCM, and the decoding of a track's chunks with the decoder
// library, as a player would decode them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "decoder/sound_dpcm.h"
#include "decoder/transform_audio.h"

namespace zanth::test {

inline void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// A canonical 44-byte-header WAV file around PCM.
inline std::vector<uint8_t> WavImage(const std::vector<uint8_t>& pcm, uint32_t rate, uint32_t bits, uint32_t channels) {
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  PutLe(out, static_cast<uint32_t>(36 + pcm.size()), 4);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);
  PutLe(out, channels, 2);
  PutLe(out, rate, 4);
  PutLe(out, rate * channels * bits / 8, 4);
  PutLe(out, channels * bits / 8, 2);
  PutLe(out, bits, 2);
  PutTag(out, "data");
  PutLe(out, static_cast<uint32_t>(pcm.size()), 4);
  out.insert(out.end(), pcm.begin(), pcm.end());
  return out;
}

// An AVI file with a video stream (empty frames) and one PCM audio stream
// whose data is cut into chunks of `chunkBytes`, interleaved with the frames
// inside a 'rec ' list when `records` is set.
inline std::vector<uint8_t> AviImage(const std::vector<uint8_t>& pcm, uint32_t rate, uint32_t bits, uint32_t channels,
                                     size_t chunkBytes, bool records = false) {
  auto chunk = [](std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& body) {
    PutTag(out, tag);
    PutLe(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);
  };
  auto list = [&](std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> inner;
    PutTag(inner, type);
    inner.insert(inner.end(), body.begin(), body.end());
    chunk(out, "LIST", inner);
  };
  std::vector<uint8_t> avih(56, 0), hdrl, strlVideo, strlAudio;
  chunk(hdrl, "avih", avih);
  std::vector<uint8_t> strh(56, 0);
  std::memcpy(strh.data(), "vids", 4);
  chunk(strlVideo, "strh", strh);
  chunk(strlVideo, "strf", std::vector<uint8_t>(40, 0));
  list(hdrl, "strl", strlVideo);
  std::memcpy(strh.data(), "auds", 4);
  chunk(strlAudio, "strh", strh);
  std::vector<uint8_t> wave;
  PutLe(wave, 1, 2);
  PutLe(wave, channels, 2);
  PutLe(wave, rate, 4);
  PutLe(wave, rate * channels * bits / 8, 4);
  PutLe(wave, channels * bits / 8, 2);
  PutLe(wave, bits, 2);
  chunk(strlAudio, "strf", wave);
  list(hdrl, "strl", strlAudio);
  std::vector<uint8_t> movi;
  for (size_t at = 0; at < pcm.size(); at += chunkBytes) {
    std::vector<uint8_t> piece(pcm.begin() + static_cast<std::ptrdiff_t>(at),
                               pcm.begin() + static_cast<std::ptrdiff_t>(std::min(pcm.size(), at + chunkBytes)));
    std::vector<uint8_t> group;
    chunk(group, "00dc", std::vector<uint8_t>(3, 0));
    chunk(group, "01wb", piece);
    if (records) {
      list(movi, "rec ", group);
    } else {
      movi.insert(movi.end(), group.begin(), group.end());
    }
  }
  std::vector<uint8_t> body;
  PutTag(body, "AVI ");
  list(body, "hdrl", hdrl);
  list(body, "movi", movi);
  chunk(body, "idx1", {});
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  PutLe(out, static_cast<uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Music-like test sound: notes of a few harmonics with attack and decay over
// a soft bass line and a little noise, 16-bit, interleaved; the right channel
// plays the same notes with its own balance.
inline std::vector<int16_t> MusicLike(uint32_t rate, uint32_t channels, double seconds, uint32_t seed = 1) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  const size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<int16_t> out(frames * channels);
  const double pi = 3.14159265358979323846;
  const double notes[] = {220.0, 277.18, 329.63, 440.0, 369.99, 293.66, 246.94, 392.0};
  const double noteSeconds = 0.25;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const size_t note = static_cast<size_t>(t / noteSeconds);
    const double into = t - note * noteSeconds;
    const double f = notes[(note * 3 + seed) % 8];
    const double envelope = std::min(1.0, into * 200.0) * std::exp(-into * 6.0);
    double tone = 0;
    for (int h = 1; h <= 6; ++h) tone += std::sin(2 * pi * f * h * t) / (h * h);
    const double bass = 0.3 * std::sin(2 * pi * notes[(note / 4) % 8] / 4 * t);
    for (uint32_t c = 0; c < channels; ++c) {
      const double balance = c == 0 ? 1.0 : 0.7;
      const double v = 9000.0 * (balance * envelope * tone + bass) + 150.0 * noise(rng);
      out[i * channels + c] = static_cast<int16_t>(std::clamp(std::lrint(v), -32768L, 32767L));
    }
  }
  return out;
}

inline std::vector<uint8_t> ToBytes(const std::vector<int16_t>& values) {
  std::vector<uint8_t> out(values.size() * 2);
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}
inline std::vector<int16_t> ToValues(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// Signal-to-noise ratio of `decoded` against `original` in dB over the
// first `count` values (all when 0).
inline double SnrDb(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded, size_t count = 0) {
  if (count == 0) count = std::min(original.size(), decoded.size());
  double signal = 0, noise = 0;
  for (size_t i = 0; i < count; ++i) {
    const double d = static_cast<double>(original[i]) - decoded[i];
    signal += static_cast<double>(original[i]) * original[i];
    noise += d * d;
  }
  return noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

// The sound a Zanther file's frame `frame` asks its sound writer for, when
// `given` bytes went into the frames before it: one second ahead of the
// picture, in multiples of 4 bytes. `period` is the frame duration in 10-us
// units.
inline uint32_t SpreadAmount(uint64_t frame, uint64_t period, uint64_t bytesPerSecond, uint64_t given) {
  const uint64_t target = (frame + 1) * period * bytesPerSecond / 100000 + bytesPerSecond;
  return target > given ? static_cast<uint32_t>((target - given + 3) & ~uint64_t{3}) : 0;
}

// Decodes whole chunks (length word, decoded length, payload) of one track
// in order, like the player: every chunk on its own bytes, transform state
// carried from chunk to chunk. Throws when a chunk does not decode cleanly
// from its own bytes.
class TrackDecoder {
 public:
  explicit TrackDecoder(uint32_t descriptor) : descriptor_(descriptor) {
    if (descriptor & (3u << 26)) {
      transform_ = TransformDecoderCreate(descriptor & 0xFFFFFF, (descriptor >> 28) & 1 ? 2 : 1,
                                          (descriptor >> 26) & 1 ? TransformVariant::kCosine : TransformVariant::kFourier);
    }
  }
  ~TrackDecoder() { TransformDecoderFree(transform_); }
  TrackDecoder(const TrackDecoder&) = delete;
  TrackDecoder& operator=(const TrackDecoder&) = delete;

  void Decode(const std::vector<uint8_t>& chunk, std::vector<uint8_t>& pcm) {
    uint32_t length = 0, decoded = 0;
    if (chunk.size() < 8) throw std::runtime_error("chunk shorter than its header");
    std::memcpy(&length, chunk.data(), 4);
    std::memcpy(&decoded, chunk.data() + 4, 4);
    if (length != chunk.size()) throw std::runtime_error("chunk length word differs from its size");
    const size_t at = pcm.size();
    pcm.resize(at + decoded);
    if (decoded == 0) return;
    uint8_t* ring = pcm.data() + at;
    const bool ok = transform_ ? TransformDecodeChunk(transform_, chunk.data() + 8, chunk.size() - 8, decoded, ring,
                                                      ring + decoded, ring)
                               : DpcmDecode(chunk.data() + 8, chunk.size() - 8, decoded, ring, ring + decoded, ring,
                                            (descriptor_ >> 29) & 1 ? 16 : 8);
    if (!ok) throw std::runtime_error("chunk does not decode from its own bytes");
  }

 private:
  uint32_t descriptor_;
  TransformDecoder* transform_ = nullptr;
};

}  // namespace zanth::test
