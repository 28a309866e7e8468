// The graphics switches of the command line.

#include <algorithm>
#include <initializer_list>

#include "qelutil/graphics/gfile.h"
#include "qelutil/switches.h"

namespace qel::graphics {

namespace {

// Reads /letter# into `value`; true when the switch was there.
bool Num(std::string& line, char letter, int32_t& value) {
  // The current value is passed as the default and the result is written back; `present` lets
  // callers check a value only when its switch was given.
  bool present = false;
  value = qel::GetSwitchNum(line, letter, value, &present);
  return present;
}

}  // namespace

// Reads each graphics switch into `s` in turn. A value out of range is replaced (clamped, reset to
// 0, or /I set to -1) and a message is kept. A later problem overwrites an earlier one, so only
// the last one found reaches `error`. Example: "/Q300" leaves colours at 256 and returns false.
bool GFileCommandLine(std::string& line, GFileSettings& s, std::string* error) {
  std::string problem;
  Num(line, 'S', s.startFrame);
  Num(line, 'E', s.endFrame);
  s.forceRate = qel::GetSwitchReal(line, 'F', s.forceRate);
  s.adjustRate = qel::GetSwitchReal(line, 'A', s.adjustRate);
  if (Num(line, 'Q', s.colours) && (s.colours < 2 || s.colours > 256)) {
    problem = "/Q takes 2 to 256 colours";
    s.colours = std::clamp(s.colours, 2, 256);
  }
  if (Num(line, 'I', s.paletteStart) && (s.paletteStart < 0 || s.paletteStart > 255)) {
    problem = "/I takes an index from 0 to 255";
    // -1 asks ChoosePaletteLayout to centre the palette.
    s.paletteStart = -1;
  }
  Num(line, 'U', s.paletteEvery);
  if (Num(line, '$', s.rotationReserve) && (s.rotationReserve < 0 || s.rotationReserve > 254)) {
    problem = "/$ takes 0 to 254 entries";
    s.rotationReserve = std::clamp(s.rotationReserve, 0, 254);
  }
  if (Num(line, 'T', s.halftone) && (s.halftone < 0 || s.halftone > 2)) {
    problem = "/T takes 0, 1 or 2";
    s.halftone = 0;
  }
  if (Num(line, 'D', s.systemColours) && (s.systemColours < 0 || s.systemColours > 2)) {
    problem = "/D takes 0, 1 or 2";
    s.systemColours = 0;
  }
  Num(line, 'X', s.subX);
  Num(line, 'Y', s.subY);
  Num(line, 'W', s.subW);
  Num(line, 'H', s.subH);
  qel::GetSwitchStr(line, '&', &s.paletteFile);
  // This check runs after every switch has been read, so a bad /F or /A clears both rates
  // together.
  if (s.forceRate < 0 || s.adjustRate < 0 || s.forceRate > 1000 || s.adjustRate > 1000) {
    problem = "/F and /A take 0.001 to 1000 frames per second";
    s.forceRate = s.adjustRate = 0;
  }
  // `error` is written even on success, where it is emptied, so a stale message never survives.
  if (error) *error = problem;
  return problem.empty();
}

// Builds help text in the order of `switches`, not of the table. Each letter found in kHelp gives
// its line, then each of its choices indented by `choiceIndent` spaces, all ending in CRLF. A
// letter not in the table adds nothing, and a repeated letter repeats its help. Example: "TQ" with
// 2 gives the /T line, its three choices, then the /Q line.
std::string GFileSwitchHelp(std::string_view switches, int choiceIndent) {
  struct Help {
    char letter;
    const char* line;
    std::initializer_list<const char*> choices;
  };
  static const Help kHelp[] = {
      {'Q', "/Q# - Number of colors to shrink (quantize) to.", {}},
      {'I', "/I# - Index to start the new palette at (default=centered).", {}},
      {'U', "/U# - How often to write out a new palette (in frames).", {}},
      {'$', "/$# - Leave the specified number of palette entries available for rotation.", {}},
      {'T', "/T# - Halftone control:",
       {"/T0 - Halftone input file if it contains high-color graphics (default).", "/T1 - Always halftone the input file.",
        "/T2 - Never halftone the input file."}},
      {'D', "/D# - Windows system colors control:",
       {"/D0 - Copy Windows system colors if a new palette is created (default).",
        "/D1 - Always copy in the Windows system colors.", "/D2 - Never copy in the Windows system colors."}},
      {'P', "/P# - 8-bit input file palette control:",
       {"/P0 - Copy the existing 8-bit input palettes (default).", "/P1 - Create a new best-case palette.",
        "/P2 - Create new best-case palettes whenever the input palette changes."}},
      {'X', "/X# - Specifies the sub-frame left coordinate.", {}},
      {'Y', "/Y# - Specifies the sub-frame top coordinate.", {}},
      {'W', "/W# - Specifies the sub-frame width.", {}},
      {'H', "/H# - Specifies the sub-frame height.", {}},
      {'S', "/S# - Specifies the starting frame.", {}},
      {'E', "/E# - Specifies the ending frame.", {}},
      {'F', "/F#.# - Override the output frame rate (force the change).", {}},
      {'A', "/A#.# - Adjust the input frame rate to this output frame rate (add/remove frames).", {}},
  };
  std::string text;
  for (char letter : switches) {
    for (const Help& h : kHelp) {
      if (h.letter != letter) continue;
      text += h.line;
      text += "\r\n";
      for (const char* choice : h.choices) text += std::string(static_cast<size_t>(choiceIndent), ' ') + choice + "\r\n";
    }
  }
  return text;
}

}  // namespace qel::graphics
