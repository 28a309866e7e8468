// Sound tracks through the handle, with a back-end under the test's control:
// raw and Huffman-DPCM tracks end to end, ring overflow, priming after the
// back-end ran dry, late frames, sound-master timing, pause and resume.

#include <gtest/gtest.h>

#include <cstring>

#include "decoder/clock.h"
#include "tests/support/fake_backend.h"
#include "tests/decoder/test_files.h"

using namespace zthtest;

namespace {

constexpr uint32_t kPresent = 1u << 30;
constexpr uint32_t kCompressed = 1u << 31;
constexpr uint32_t kStereo = 1u << 28;
constexpr uint32_t k16 = 1u << 29;

std::vector<uint8_t> Tone(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> v(bytes);
  uint32_t s = seed;
  for (auto& b : v) {
    s = s * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(s >> 24);
  }
  return v;
}

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fakesound::Install());
    fakesound::Clear();
  }
};

// A movie of `frames` frames of 100 ms with sound on the given tracks.
struct SoundMovie {
  Movie movie;
  std::vector<uint8_t> pcm[7];
};

SoundMovie MakeSoundMovie(int frames, const std::vector<std::pair<int, uint32_t>>& tracks, uint32_t bytesPerFrame,
                          int missingFrame = -1) {
  SoundMovie s;
  s.movie.width = s.movie.height = 8;
  s.movie.frameRate = 100;
  s.movie.sound.resize(frames);
  for (int f = 0; f < frames; ++f) s.movie.images.push_back(PatternImage(8, 8, f));
  for (auto [track, descriptor] : tracks) {
    s.movie.trackFormat[track] = descriptor;
    for (int f = 0; f < frames; ++f) {
      if (f == missingFrame) continue;
      const std::vector<uint8_t> pcm = Tone(bytesPerFrame, static_cast<uint32_t>(f * 7 + track));
      s.pcm[track].insert(s.pcm[track].end(), pcm.begin(), pcm.end());
      if (descriptor & kCompressed) {
        s.movie.sound[f][track] = DpcmChunkBody(pcm, descriptor & kStereo, descriptor & k16);
      } else {
        s.movie.sound[f][track] = pcm;
      }
    }
  }
  return s;
}

}  // namespace

TEST_F(Sound, RawAndDpcmTracksReachTheBackEndUnchanged) {
  const SoundMovie s = MakeSoundMovie(
      6, {{0, kPresent | kCompressed | 11025}, {2, kPresent | 8000}, {5, kPresent | kCompressed | kStereo | k16 | 22050}},
      400);
  const std::vector<uint8_t> file = EncodeMovie(s.movie);
  fakesound::SetAutoDrain(true);
  auto z = OpenImage(file, kZanthOpenAllTracks | kZanthOpenNeverSkip);
  ASSERT_TRUE(z);
  EXPECT_EQ(z->openFlags & kZanthOpenAllTracks, (kZanthOpenTrack0 << 0) | (kZanthOpenTrack0 << 2) | (kZanthOpenTrack0 << 5));
  std::vector<uint8_t> buffer;
  for (int f = 0; f < 6; ++f) {
    DecodeTo8Bit(z.get(), buffer);
    if (f < 5) ZanthAdvance(z.get());
  }
  ZanthSoundService();
  for (int t : {0, 2, 5}) EXPECT_EQ(fakesound::Taken(t), s.pcm[t]) << "track " << t;
  // Only the tracks asked for open.
  auto some = OpenImage(file, kZanthOpenTrack0 << 2);
  ASSERT_TRUE(some);
  EXPECT_EQ(some->openFlags & kZanthOpenAllTracks, kZanthOpenTrack0 << 2);
}

TEST_F(Sound, ChunksLargerThanTheFreeRingAreCut) {
  // 8000 Hz 8-bit, 100 ms frames: a ring of 12288 bytes; 5000-byte chunks.
  const SoundMovie s = MakeSoundMovie(3, {{0, kPresent | 8000}}, 5000);
  auto z = OpenImage(EncodeMovie(s.movie), kZanthOpenTrack0 | kZanthOpenNeverSkip);
  ASSERT_TRUE(z);
  std::vector<uint8_t> buffer;
  for (int f = 0; f < 3; ++f) {
    DecodeTo8Bit(z.get(), buffer);
    if (f < 2) ZanthAdvance(z.get());
  }
  EXPECT_EQ(fakesound::Queued(0), 12288u);
  fakesound::Take(0);
  const std::vector<uint8_t> expected(s.pcm[0].begin(), s.pcm[0].begin() + 12288);
  EXPECT_EQ(fakesound::Taken(0), expected);
}

TEST_F(Sound, DrySoundIsPrimedWithSilenceBeforeTheNextChunk) {
  const SoundMovie s = MakeSoundMovie(3, {{0, kPresent | 8000}}, 800);
  auto z = OpenImage(EncodeMovie(s.movie), kZanthOpenTrack0 | kZanthOpenNeverSkip);
  ASSERT_TRUE(z);
  std::vector<uint8_t> buffer;
  DecodeTo8Bit(z.get(), buffer);
  fakesound::Take(0);
  fakesound::RequestPriming(0);
  ZanthAdvance(z.get());
  DecodeTo8Bit(z.get(), buffer);
  fakesound::Take(0);
  // Preload: min(whole film 2400, one frame + one second 8800, ring) = 2400.
  const std::vector<uint8_t>& taken = fakesound::Taken(0);
  ASSERT_EQ(taken.size(), 800u + 2400u);
  for (size_t i = 800; i < 800 + 1600; ++i) ASSERT_EQ(taken[i], 0x80) << i;
  EXPECT_TRUE(std::equal(taken.begin() + 2400, taken.end(), s.pcm[0].begin() + 800));
}

TEST_F(Sound, LateFramesAreDroppedUnlessAskedNotTo) {
  // 8000 Hz, 100 ms frames: 800 bytes per frame, half a second is 4000.
  const SoundMovie s = MakeSoundMovie(4, {{0, kPresent | 8000}}, 800, 2);
  for (uint32_t flags : {0u, kZanthOpenNeverSkip}) {
    auto z = OpenImage(EncodeMovie(s.movie), kZanthOpenTrack0 | flags);
    ASSERT_TRUE(z);
    std::vector<uint8_t> buffer(64, 0xEE);
    ZanthSetOutput(z.get(), 0, 0, 8, 8, buffer.data(), 0);
    fakesound::SetPlayed(0, 800 + 4000 - 1);
    EXPECT_EQ(ZanthDecodeFrame(z.get()), 0);
    ZanthAdvance(z.get());
    const std::vector<uint8_t> before = buffer;
    fakesound::SetPlayed(0, 1600 + 4000);  // half a second past frame 1's end
    EXPECT_EQ(ZanthDecodeFrame(z.get()), 1);
    EXPECT_EQ(ZanthNotYetDue(z.get()), 0u);
    if (flags) {
      EXPECT_EQ(buffer, s.movie.images[1]);
    } else {
      EXPECT_EQ(buffer, before);
      EXPECT_EQ(z->stats.framesSkipped, 1u);
    }
    // A frame without sound for the master track is never late.
    ZanthAdvance(z.get());
    fakesound::SetPlayed(0, 100000);
    EXPECT_EQ(ZanthDecodeFrame(z.get()), 0);
  }
}

TEST_F(Sound, FramesWaitForTheMasterTrack) {
  const SoundMovie s = MakeSoundMovie(3, {{1, kPresent | 8000}, {3, kPresent | 8000}}, 800);
  auto z = OpenImage(EncodeMovie(s.movie), kZanthOpenAllTracks);
  ASSERT_TRUE(z);
  std::vector<uint8_t> buffer;
  fakesound::SetPlayed(1, 0);
  DecodeTo8Bit(z.get(), buffer);
  // Frame 0 ends at byte 800 of the master (track 1, the first to open).
  EXPECT_EQ(ZanthNotYetDue(z.get()), 1u);
  fakesound::SetPlayed(1, 791);
  EXPECT_EQ(ZanthNotYetDue(z.get()), 1u);
  fakesound::SetPlayed(3, 5000);  // not the master: no effect
  EXPECT_EQ(ZanthNotYetDue(z.get()), 1u);
  fakesound::SetPlayed(1, 792);
  EXPECT_EQ(ZanthNotYetDue(z.get()), 0u);
  EXPECT_EQ(ZanthNotYetDue(z.get()), 0u);
}

namespace {
uint32_t gSoundTestMs = 0;
uint32_t SoundTestClock() { return gSoundTestMs; }
}  // namespace

// Once the master track's sound is used up the picture does not rush to its
// end: each later frame is due one period after the one before it.
TEST_F(Sound, FramesAfterTheSoundEndsKeepTheirPeriod) {
  SoundMovie s = MakeSoundMovie(5, {{0, kPresent | 8000}}, 800);
  for (int f = 2; f < 5; ++f) s.movie.sound[f][0].reset();  // sound for two frames only
  gSoundTestMs = 1000;
  ZanthSetClockSourceForTesting(&SoundTestClock);
  auto z = OpenImage(EncodeMovie(s.movie), kZanthOpenAllTracks);
  ASSERT_TRUE(z);
  std::vector<uint8_t> buffer;
  DecodeTo8Bit(z.get(), buffer);
  fakesound::SetPlayed(0, 800);
  EXPECT_EQ(ZanthNotYetDue(z.get()), 0u);
  ZanthAdvance(z.get());
  DecodeTo8Bit(z.get(), buffer);
  gSoundTestMs = 1100;
  fakesound::SetPlayed(0, 1600);  // all the sound there is
  EXPECT_EQ(ZanthNotYetDue(z.get()), 0u);
  for (uint32_t frame = 2; frame < 5; ++frame) {
    ZanthAdvance(z.get());
    DecodeTo8Bit(z.get(), buffer);
    const uint32_t due = 1100 + (frame - 1) * 100;
    gSoundTestMs = due - 60;
    EXPECT_EQ(ZanthNotYetDue(z.get()), 1u) << "frame " << frame << " came early";
    gSoundTestMs = due - 1;
    EXPECT_EQ(ZanthNotYetDue(z.get()), 1u) << "frame " << frame << " came early";
    gSoundTestMs = due;
    EXPECT_EQ(ZanthNotYetDue(z.get()), 0u) << "frame " << frame << " is late";
  }
  ZanthSetClockSourceForTesting(nullptr);
}

TEST_F(Sound, FramesStayDueWhenThePlayedPositionPassesFourGiB) {
  // A looping file plays for ever: at 2 MB/s (500 kHz 16-bit stereo, half a
  // second per frame) the sound passes 2^32 bytes after about 36 minutes.
  SoundMovie s;
  s.movie.width = s.movie.height = 8;
  s.movie.frameRate = 500;
  s.movie.ringFrame = true;
  s.movie.trackFormat[0] = kPresent | kStereo | k16 | 500000;
  for (int f = 0; f < 3; ++f) {  // the third sound is the ring frame's
    if (f < 2) s.movie.images.push_back(PatternImage(8, 8, f));
    s.movie.sound.emplace_back();
    s.movie.sound[f][0] = std::vector<uint8_t>(1000000, static_cast<uint8_t>(f));
  }
  auto z = OpenImage(EncodeMovie(s.movie), kZanthOpenTrack0 | kZanthOpenNeverSkip);
  ASSERT_TRUE(z);
  uint64_t played = 0;
  int frames = 0;
  while (played < (uint64_t{1} << 32) + 4000000) {
    ASSERT_EQ(ZanthDecodeFrame(z.get()), 0) << frames;
    const bool hadSound = fakesound::Queued(0) > 0;
    if (hadSound) {
      ASSERT_EQ(ZanthNotYetDue(z.get()), 1u) << frames;  // its sound is still to play
    }
    played += fakesound::Queued(0);
    fakesound::Drop(0);
    ASSERT_EQ(ZanthNotYetDue(z.get()), 0u) << "frame " << frames << " at byte " << played;
    ZanthAdvance(z.get());
    ++frames;
  }
  EXPECT_GT(frames, 4000);
}

TEST_F(Sound, PauseAndResumeReplayOrSilenceTheLastPreload) {
  const SoundMovie s = MakeSoundMovie(4, {{0, kPresent | 8000}}, 800);
  auto z = OpenImage(EncodeMovie(s.movie), kZanthOpenTrack0 | kZanthOpenNeverSkip);
  ASSERT_TRUE(z);
  std::vector<uint8_t> buffer;
  for (int f = 0; f < 3; ++f) {
    DecodeTo8Bit(z.get(), buffer);
    if (f < 2) ZanthAdvance(z.get());
  }
  fakesound::Take(0, 1000);
  EXPECT_EQ(ZanthSoundEnable(z.get(), 0), 1u);
  EXPECT_EQ(fakesound::stops(), 1);
  EXPECT_EQ(fakesound::Queued(0), 0u);
  EXPECT_EQ(ZanthSoundEnable(z.get(), 1), 1u);
  EXPECT_EQ(fakesound::starts(), 1);
  // Preload: min(3200, 8800, ring) = 3200 > the 2400 written; the ring holds
  // the bytes written so far at the end of those 3200.
  fakesound::Clear();
  fakesound::Take(0);
  const std::vector<uint8_t>& replay = fakesound::Taken(0);
  ASSERT_EQ(replay.size(), 3200u);
  EXPECT_TRUE(std::equal(replay.end() - 2400, replay.end(), s.pcm[0].begin()));

  // After a change of frame the same bytes come back as silence.
  EXPECT_EQ(ZanthSoundEnable(z.get(), 0), 1u);
  ZanthSeek(z.get(), 4);
  EXPECT_EQ(ZanthSoundEnable(z.get(), 1), 1u);
  fakesound::Clear();
  fakesound::Take(0);
  ASSERT_EQ(fakesound::Taken(0).size(), 3200u);
  for (uint8_t b : fakesound::Taken(0)) ASSERT_EQ(b, 0x80);
}

TEST_F(Sound, FramesKeepThePaceOfTheSoundAcrossPauses) {
  // 8000 Hz, 100 ms frames: 800 bytes a frame. The device plays 80 bytes
  // (10 ms) at a time; each frame falls due only when its sound has played,
  // before and after any number of pauses (the preload replayed on resume
  // counts as written, or the frame clock ends up behind the device's
  // position and the frames race).
  const SoundMovie s = MakeSoundMovie(120, {{0, kPresent | 8000}}, 800);
  auto z = OpenImage(EncodeMovie(s.movie), kZanthOpenTrack0 | kZanthOpenNeverSkip);
  ASSERT_TRUE(z);
  std::vector<uint8_t> buffer;
  DecodeTo8Bit(z.get(), buffer);
  // Frames shown while the device plays `bytes`.
  auto play = [&](uint32_t bytes) {
    int frames = 0;
    for (uint32_t played = 0; played < bytes; played += 80) {
      fakesound::Drop(0, 80);
      while (!ZanthNotYetDue(z.get())) {
        ZanthAdvance(z.get());
        DecodeTo8Bit(z.get(), buffer);
        ++frames;
      }
    }
    return frames;
  };
  EXPECT_NEAR(play(1600), 2, 1);
  for (int pause = 1; pause <= 3; ++pause) {
    EXPECT_EQ(ZanthSoundEnable(z.get(), 0), 1u);
    EXPECT_EQ(ZanthSoundEnable(z.get(), 1), 1u);
    EXPECT_NEAR(play(2400), 3, 1) << "after pause " << pause;
  }
}

TEST_F(Sound, EveryOperationOfTheDisplayCycleServicesTheSound) {
  const SoundMovie s = MakeSoundMovie(4, {{0, kPresent | 8000}}, 800);
  auto z = OpenImage(EncodeMovie(s.movie), kZanthOpenTrack0);
  ASSERT_TRUE(z);
  std::vector<uint8_t> buffer(64);
  ZanthSetOutput(z.get(), 0, 0, 8, 8, buffer.data(), 0);
  struct Op {
    const char* name;
    void (*call)(Zanth*);
  } ops[] = {{"NextDirtyRect", [](Zanth* h) { (void)ZanthNextDirtyRect(h, 0); }},
             {"SoundEnable", [](Zanth* h) { (void)ZanthSoundEnable(h, 1); }},
             {"NotYetDue", [](Zanth* h) { (void)ZanthNotYetDue(h); }}};
  for (const Op& op : ops) {
    fakesound::SetAutoDrain(false);
    ZanthDecodeFrame(z.get());
    ASSERT_GT(fakesound::Queued(0), 0u) << op.name;
    // The back-end is serviced only through the decoder's calls.
    fakesound::SetAutoDrain(true);
    op.call(z.get());
    EXPECT_EQ(fakesound::Queued(0), 0u) << op.name;
    fakesound::SetAutoDrain(false);
    while (ZanthNextDirtyRect(z.get(), 0)) {
    }
    ZanthAdvance(z.get());
  }
}
