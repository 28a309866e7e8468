#include "platform/audio_sdl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/time.h"

namespace platform {
namespace {

TEST(SdlSoundBackend, FeedsTheDeviceAndCountsWhatItPlayed) {
  // SDL's dummy driver plays in real time without hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!platform::SdlAudioAvailable()) GTEST_SKIP() << "SDL has no audio driver here";
  const SoundBackend& sdl = platform::SdlSoundBackend();

  std::vector<uint8_t> ring(8192, 0x80);
  BackendTrack track;
  track.format = TrackFormat{8000, 1, 8};  // a quarter second is 2000 bytes: blocks of 4096
  track.ringStart = ring.data();
  track.ringEnd = ring.data() + ring.size();
  track.readPos = ring.data() + 7000;  // the first feed wraps
  ASSERT_TRUE(sdl.open(&track, 0));
  sdl.service();
  EXPECT_TRUE(track.needsPriming.load());  // never fed
  EXPECT_EQ(sdl.playedPosition(&track), 0u);

  track.fill = 6000;
  sdl.service();  // one block per service
  EXPECT_EQ(track.fill.load(), 6000u - 4096u);
  EXPECT_EQ(track.readPos, ring.data() + 7000 + 4096 - 8192);
  sdl.service();
  EXPECT_EQ(track.fill.load(), 0u);

  uint64_t last = 0;
  for (int waited = 0; waited < 3000 && last == 0; waited += 10) {
    platform::SleepMs(10);
    const uint64_t now = sdl.playedPosition(&track);
    ASSERT_GE(now, last);
    ASSERT_LE(now, 6000u);
    last = now;
  }
  EXPECT_GT(last, 0u) << "the device never took any sound";

  sdl.stop(&track);
  ASSERT_TRUE(sdl.start(&track));
  sdl.reset(&track);
  EXPECT_EQ(sdl.playedPosition(&track), 0u);
  sdl.close(&track);
}

}  // namespace
}  // namespace platform
