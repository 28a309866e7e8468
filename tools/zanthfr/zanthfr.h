#pragma once
// ZanthFR: changes the playback speed recorded in a Zanther file by rewriting
// the frameRate field of its header in place; nothing else in the file moves.
//
//   ZanthFR ZanthFile [/F####]
//
// /F15 stores 15 frames per second (as a duration of 100000 / 15 units of
// 10 microseconds); /F-66 stores 66 milliseconds per frame. A name without
// extension gets ".zth". Messages go to the status output (qelutil/status.h).

#include <string>

namespace zanthfr {

// The syntax message, lines separated by CR LF.
const char* UsageText();

// Runs the tool on its command line (program name and "/#" already taken
// away). Returns the exit code: 0 when the frame rate was changed, 1 after the
// syntax message or an error (the file is then left as it was).
int Run(std::string line);

}  // namespace zanthfr
