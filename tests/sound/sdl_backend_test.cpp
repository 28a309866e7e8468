#include "platform/audio_sdl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <SDL.h>

#include "decoder/sound_backend.h"
#include "platform/backend.h"
#include "platform/time.h"

namespace platform {
namespace {

TEST(SdlSoundBackend, FeedsTheDeviceAndCountsWhatItPlayed) {
  // SDL's dummy driver takes sound without hardware (a little slower than
  // real time; nothing here times it).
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
  EXPECT_FALSE(track.needsPriming.load());  // waiting for its first sound is not running dry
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

namespace zanth_sdl_session {

using platform::BackendTrack;
using platform::SoundBackend;
using platform::TrackFormat;

struct RingTrack {
  explicit RingTrack(uint32_t fill) : ring(16384, 0x80) {
    track.format = TrackFormat{8000, 1, 8};
    track.ringStart = ring.data();
    track.ringEnd = ring.data() + ring.size();
    track.readPos = ring.data();
    track.fill = fill;
  }
  std::vector<uint8_t> ring;
  BackendTrack track;
};

// Waits (up to two seconds) for the device to play something, with the
// decoder's services when `service` is set, else only the back-end's own.
uint64_t WaitForPlaying(const SoundBackend& backend, BackendTrack& track, bool service) {
  uint64_t played = 0;
  for (int waited = 0; waited < 2000 && played == 0; waited += 10) {
    if (service) backend.service();
    platform::SleepMs(10);
    played = backend.playedPosition(&track);
  }
  return played;
}

TEST(SdlSoundSession, AfterShutdownALaterStartBeginsClean) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!platform::SdlAudioAvailable()) GTEST_SKIP() << "SDL has no audio driver here";
  const SoundBackend& blocks = platform::SdlSoundBackend();
  const SoundBackend& ring = platform::SdlRingSoundBackend();
  // The decoder's table, when this process has not chosen one yet.
  const bool installed = zanth::InstallSoundBackend(blocks);

  // A track open across the shutdown: its device goes with it. (The dummy
  // driver has one device, so one track at a time here.)
  RingTrack before(4000);
  ASSERT_TRUE(ring.open(&before.track, 0));
  const uint32_t session = platform::SdlAudioSession();
  platform::ShutdownBackend();
  EXPECT_NE(platform::SdlAudioSession(), session);
  ring.service();
  ring.stop(&before.track);  // nothing left to stop
  EXPECT_EQ(ring.playedPosition(&before.track) + before.track.fill.load(), 4000u);
  ring.close(&before.track);

  // SDL's audio starts again, and both back-ends play; the ring back-end's
  // timer runs again without the decoder's services.
  EXPECT_TRUE(platform::SdlAudioAvailable()) << SDL_GetError();
  RingTrack after(4000), afterRing(4000);
  ASSERT_TRUE(blocks.open(&after.track, 0));
  EXPECT_GT(WaitForPlaying(blocks, after.track, true), 0u);
  blocks.close(&after.track);
  ASSERT_TRUE(ring.open(&afterRing.track, 0));
  EXPECT_GT(WaitForPlaying(ring, afterRing.track, false), 0u);
  ring.close(&afterRing.track);
  if (installed) {
    // With no track open, the next track chooses its back-end again: here
    // (ZANTH_HEADLESS=1) the stand-in.
    platform::ShutdownBackend();
    EXPECT_STREQ(zanth::InstalledSoundBackend().name, "headless");
  }
}

TEST(SdlSoundSession, WithoutASoundDeviceTheTrackDoesNotOpen) {
  platform::ShutdownBackend();
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  RingTrack track(4000);
  EXPECT_FALSE(platform::SdlAudioAvailable());
  EXPECT_FALSE(platform::SdlSoundBackend().open(&track.track, 0));
  EXPECT_FALSE(platform::SdlRingSoundBackend().open(&track.track, 0));
  platform::ShutdownBackend();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace zanth_sdl_session
