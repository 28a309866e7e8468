#pragma once
// The files the player itself writes where the environment says: the last
// screen (ZANTH_SNAPSHOT) and the sound capture (ZANTH_AUDIO_CAPTURE).

namespace platform {

// Makes those settings absolute once, at the start, against the folder the
// program was started in: a relative name ("shot.png") then names the same
// file whatever folder a script changes to later. Absolute and empty
// settings stay as they are.
void AnchorOutputSettings();

}  // namespace platform
