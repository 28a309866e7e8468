#include <gtest/gtest.h>

#include <random>

#include "decoder/sound_dpcm.h"
#include "qelutil/sound/dpcm_encoder.h"
#include "qelutil/sound/sound_writer.h"
#include "tests/soundwriter/sound_test_files.h"

namespace zanth::test {

using namespace qel::sound;
namespace {

enum class Signal { kSilence, kNoise, kSquare, kMusic };

struct LosslessCase {
  uint32_t bits, channels, rate;
  Signal signal;
};

std::vector<uint8_t> MakePcm(const LosslessCase& c, double seconds) {
  const size_t frames = static_cast<size_t>(seconds * c.rate);
  std::vector<uint8_t> pcm;
  std::mt19937 rng(c.rate + c.bits + c.channels);
  std::vector<int16_t> music;
  if (c.signal == Signal::kMusic) music = MusicLike(c.rate, c.channels, seconds);
  for (size_t i = 0; i < frames; ++i) {
    for (uint32_t ch = 0; ch < c.channels; ++ch) {
      int32_t v = 0;  // signed 16-bit scale
      switch (c.signal) {
        case Signal::kSilence: v = 0; break;
        case Signal::kNoise: v = static_cast<int32_t>(rng() & 0xFFFF) - 32768; break;
        case Signal::kSquare: v = (i / (37 + ch * 5)) % 2 ? 32767 : -32768; break;
        case Signal::kMusic: v = music[i * c.channels + ch]; break;
      }
      if (c.bits == 8) {
        pcm.push_back(static_cast<uint8_t>((v >> 8) + 128));
      } else {
        pcm.push_back(static_cast<uint8_t>(v & 0xFF));
        pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
      }
    }
  }
  return pcm;
}

class LosslessRoundTrip : public ::testing::TestWithParam<LosslessCase> {};

// The input of a WAV file goes through the writer as a video of 15 frames per
// second would ask for it, and the decoder library gives back every byte.
TEST_P(LosslessRoundTrip, ChunksDecodeToTheInputBytes) {
  const LosslessCase c = GetParam();
  const std::vector<uint8_t> pcm = MakePcm(c, 2.3);
  const std::string name = "lossless_" + std::to_string(c.bits) + "_" + std::to_string(c.channels) + "_" +
                           std::to_string(c.rate) + "_" + std::to_string(static_cast<int>(c.signal)) + ".wav";
  const std::string path = WriteScratch(name, WavImage(pcm, c.rate, c.bits, c.channels));

  CSFileOptions options;  // level 0
  CSFile* writer = CSFileOpen(path, options, nullptr);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(CSFileGetFormat(writer), (SoundFormat{c.rate, c.bits, c.channels}));
  const uint32_t descriptor = CSFileTrackFormat(writer);
  EXPECT_EQ(descriptor & 0xFFFFFF, c.rate);
  EXPECT_EQ(descriptor & 0xFF000000u,
            0xC0000000u | (c.channels == 2 ? 0x10000000u : 0) | (c.bits == 16 ? 0x20000000u : 0));
  const auto chunks = CollectChunks(writer, 40, 6667);
  CSFileClose(writer);

  ASSERT_GT(chunks.size(), 2u);
  TrackDecoder decoder(descriptor);
  std::vector<uint8_t> decoded;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const auto& chunk = chunks[i];
    decoder.Decode(chunk, decoded);
    // Every payload byte is needed: without its last byte the chunk fails.
    uint32_t length = 0;
    std::memcpy(&length, chunk.data() + 4, 4);
    std::vector<uint8_t> out(length);
    if (c.signal != Signal::kSilence) {
      EXPECT_FALSE(DpcmDecode(chunk.data() + 8, chunk.size() - 9, length, out.data(), out.data() + length, out.data()));
    }
  }
  EXPECT_EQ(decoded, pcm);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LosslessRoundTrip,
    ::testing::Values(LosslessCase{8, 1, 8000, Signal::kSilence}, LosslessCase{8, 2, 11025, Signal::kNoise},
                      LosslessCase{16, 1, 22050, Signal::kSquare}, LosslessCase{16, 2, 44100, Signal::kMusic},
                      LosslessCase{8, 1, 22050, Signal::kSquare}, LosslessCase{8, 2, 44100, Signal::kMusic},
                      LosslessCase{16, 1, 8000, Signal::kNoise}, LosslessCase{16, 2, 11025, Signal::kSilence},
                      LosslessCase{8, 1, 44100, Signal::kNoise}, LosslessCase{8, 2, 8000, Signal::kSquare},
                      LosslessCase{16, 1, 11025, Signal::kMusic}, LosslessCase{16, 2, 22050, Signal::kNoise},
                      LosslessCase{8, 1, 11025, Signal::kMusic}, LosslessCase{8, 2, 22050, Signal::kSilence},
                      LosslessCase{16, 1, 44100, Signal::kSilence}, LosslessCase{16, 2, 8000, Signal::kSquare}));

// Chunks of a single sample frame and chunks of odd sizes still decode exactly.
TEST(DpcmEncoder, AnyChunkLengthRoundTrips) {
  const std::vector<uint8_t> pcm = MakePcm({16, 2, 22050, Signal::kMusic}, 0.2);
  for (size_t frames : {1u, 2u, 3u, 17u, 1000u}) {
    std::vector<uint8_t> payload;
    DpcmEncode(pcm.data(), frames * 4, {22050, 16, 2}, payload);
    std::vector<uint8_t> out(frames * 4);
    ASSERT_TRUE(DpcmDecode(payload.data(), payload.size(), static_cast<uint32_t>(out.size()), out.data(),
                           out.data() + out.size(), out.data()));
    EXPECT_EQ(out, std::vector<uint8_t>(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(frames * 4)));
  }
}

// A player's device plays from the second of sound that runs ahead of the
// picture: every frame's request is placed whole, at every level, so that
// lead never shrinks (a device left short plays silence inside the film),
// whether the sound is steady or changes from silence to music.
TEST(SoundWriterSpread, SoundKeepsItsOneSecondLeadAtEveryFrame) {
  const LosslessCase c{16, 2, 22050, Signal::kMusic};
  std::vector<uint8_t> pcm = MakePcm(c, 6.0);
  const size_t second = 22050 * 4;
  for (size_t at = 2 * second; at < 3 * second; ++at) pcm[at] = 0;  // a second of silence
  const std::string path = WriteScratch("lead.wav", WavImage(pcm, c.rate, c.bits, c.channels));
  for (const int level : {0, 3, 9}) {
    CSFileOptions options;
    options.settings.lossyLevel = level;
    CSFile* writer = CSFileOpen(path, options, nullptr);
    ASSERT_NE(writer, nullptr);
    std::vector<uint8_t> decoded;
    TrackDecoder decoder(CSFileTrackFormat(writer));
    CSFileSetOutput(writer, [&](const uint8_t* data, size_t size) {
      decoder.Decode(std::vector<uint8_t>(data, data + size), decoded);
      return true;
    });
    constexpr uint64_t kPeriod = 6667;
    uint64_t given = 0;
    for (uint64_t frame = 0; given < pcm.size(); ++frame) {
      ASSERT_LT(frame, 200u) << "the sound is never used up";
      const uint32_t amount = SpreadAmount(frame, kPeriod, second, given);
      const uint32_t placed = CSFilePut(writer, amount);
      given += placed;
      if (given < pcm.size()) {
        EXPECT_EQ(placed, amount) << "level " << level << ", frame " << frame;
        const uint64_t target = (frame + 1) * kPeriod * second / 100000 + second;
        EXPECT_GE(given + 4, target) << "level " << level << ", frame " << frame;
      }
    }
    CSFileClose(writer);
    if (level == 0) EXPECT_EQ(decoded, pcm);
  }
}

// With a ring frame the sound runs on from its start once the video's
// length is used up, so the last frames carry the start of the loop, up to
// exactly where the ring frame's loop takes it up: also when the last
// requests are smaller than a lossless chunk would otherwise take.
TEST(SoundWriterRing, SoundLoopsAtTheVideosLength) {
  const std::vector<uint8_t> pcm = MakePcm({16, 1, 11025, Signal::kMusic}, 1.0);
  const std::string path = WriteScratch("ring.wav", WavImage(pcm, 11025, 16, 1));
  struct Rate {
    uint32_t frames, period;  // one second of video
  };
  for (const Rate rate : {Rate{10, 10000}, Rate{15, 6667}, Rate{25, 4000}, Rate{2, 50000}}) {
    CSFileOptions options;
    options.ringFrame = true;
    options.lengthMs = 1000;
    CSFile* writer = CSFileOpen(path, options, nullptr);
    ASSERT_NE(writer, nullptr);
    const uint32_t records = rate.frames + 1;  // and the ring frame
    const auto chunks = CollectChunks(writer, records, rate.period);
    CSFileClose(writer);
    TrackDecoder track(11025 | 0xE0000000u);
    std::vector<uint8_t> decoded;
    for (const auto& chunk : chunks) track.Decode(chunk, decoded);
    const uint64_t lastTarget = uint64_t{records} * rate.period * 22050 / 100000 + 22050;
    EXPECT_GE(decoded.size() + 4, lastTarget) << rate.frames << " frames: the loop's end is missing";
    EXPECT_LE(decoded.size(), lastTarget + 4) << rate.frames << " frames";
    ASSERT_GT(decoded.size(), pcm.size() * 2);
    for (size_t i = 0; i < decoded.size(); ++i) ASSERT_EQ(decoded[i], pcm[i % pcm.size()]) << i;
  }
}

}  // namespace
}  // namespace zanth::test
