#pragma once
// A sound back-end for tests: takes bytes from the rings only when told to
// (or on every service in auto-drain mode) and reports as played exactly what
// it took, so sound timing is under the test's control. It holds nothing of
// its own: what it takes is played. While stopped it takes nothing.

#include <cstdint>
#include <vector>

#include "platform/sound_backend.h"

namespace fakesound {

// The fake's table (name "fake"), for tests that call it directly.
const platform::SoundBackend& Table();
// Installs the fake table for this test program; false when another table
// was installed first.
bool Install();
// Forgets every track's taken bytes; auto-drain off.
void Clear();
void SetAutoDrain(bool on);
// Takes up to n queued bytes of track i (all when n is 0xFFFFFFFF); asking
// for more than the ring holds runs the track dry, and it asks for priming.
void Take(int track, uint32_t n = 0xFFFFFFFFu);
const std::vector<uint8_t>& Taken(int track);
// Like Take, without keeping the bytes (for long runs).
void Drop(int track, uint32_t n = 0xFFFFFFFFu);
// Sets the played position the decoder sees for track i.
void SetPlayed(int track, uint64_t played);
uint32_t Queued(int track);
// Makes the back-end ask for priming, as after running dry.
void RequestPriming(int track);
int stops();
int starts();

}  // namespace fakesound
