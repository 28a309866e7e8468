#pragma once
// Output choices that system commands make for the rest of the run.

namespace zanth {

// Set by SYSTEMUSEDIRECTSOUND: the script asked for the buffered sound
// output that is tied to the graphics window; SCREENGRAPHICS reads it.
bool DirectSoundChosen();
void ChooseDirectSound();

}  // namespace zanth
