#pragma once
// Which sound back-end plays the decoder's tracks on this machine. The
// decoder installs one table for the run (decoder/sound_backend.h) and asks
// here which: the native build compiles sound_backend_choice.cpp (SDL with a
// window, headless without), the web build sound_backend_choice_web.cpp (the
// page's device).

#include <cstdint>

#include "platform/audio_headless.h"
#include "platform/sound_backend.h"

namespace platform {

// The back-end for this machine, chosen when the first track opens. With a
// window, the SDL back-end when a sound device opens, and otherwise one that
// opens no track (a file plays silently, timed by the clock); headless, the
// headless stand-in on `clock`. In a browser, the page's device.
const SoundBackend& ChooseSoundBackend(AudioClock clock);

// The ring back-end (asked for by ZanthSoundViaDirectSound) when this machine
// can play it: null headless, without a sound device, and in a browser.
const SoundBackend* ChooseRingSoundBackend();

// Whether `table` is the ring back-end.
bool IsRingSoundBackend(const SoundBackend& table);

// Whether `table` plays in a sound session: its devices are gone once the
// session ends (SDL shut down), and the decoder chooses again when no track
// uses it any more.
bool PlaysInSoundSession(const SoundBackend& table);

// Counts the sound sessions (the SDL audio sessions; one in a browser).
uint32_t SoundSession();

// Remembers the program's window for the back-ends (ZanthSoundWindow).
void SoundWindow(void* window);

}  // namespace platform
