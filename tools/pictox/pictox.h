#pragma once
// Pictox: converts a graphics input (a single file, a numbered series, a list
// file or a video, Zanther files included) into a flic, an AVI, a GIF, a PNG
// or a series of JPEGs, BMPs, TGAs, TIFs or PCXs. Reading, palette work and
// writing are the library's (qelutil/graphics); the tool fixes the command
// line, the order of calls and the messages.
//
//   Pictox <Input Graphics File> <Output Graphics File> [/Switches]

#include <string>

namespace pictox {

// The two parts of the usage text (CR LF lines): the syntax with the input
// and output paragraphs, then the switches.
const char* UsageSyntax();
std::string UsageSwitches();

// Both parts: to standard output when asked for, to standard error after a
// usage error.
void ShowUsage(bool usageError);

// Runs the tool on its command line (program name and "/#" already taken
// away). Returns 0 when the output was written, else 1; a failed or
// cancelled run leaves no output and no temporary file.
int Run(std::string line);

}  // namespace pictox
