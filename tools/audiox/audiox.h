#pragma once
// Audiox: reads the sound of any source the library's sound reader
// understands (sound files, the sound tracks of videos and Zanther files, raw
// data of a forced layout) and writes it as PCM, with a WAV header when the
// output name ends in ".wav" (any letter case).
//
//   Audiox InputSoundFile OutputWavFile[.WAV] [/Switches]

#include <cstdint>
#include <string>
#include <vector>

namespace audiox {

// The syntax message, lines separated by CR LF.
const char* UsageText();

// Runs the tool on its command line (program name and "/#" already taken
// away). Returns 0 when the output was written, else 1; a failed or
// cancelled run leaves no output and no temporary file, and an older output
// of the same name stays as it was.
int Run(std::string line);

}  // namespace audiox
