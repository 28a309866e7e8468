// String commands: each computes a text from its parameters and stores it in
// the variable named first (an empty result removes the variable).
//
// Padding widths and repeat counts are capped at kMaxGrownText, the longest
// line a script can hold, so no command makes a text longer than that; a
// negative width pads nothing and a negative count gives an empty result. The
// other commands keep or shorten their input (STRADDBACKSLASH adds one byte).

#include <algorithm>
#include <cstdint>
#include <string>

#include "player/commands/commands.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/text.h"
#include "player/variables.h"

namespace zanth {
namespace {

constexpr int32_t kMaxGrownText = static_cast<int32_t>(kLineBufferBytes - 1);

int32_t CappedLength(int32_t length) { return std::clamp(length, 0, kMaxGrownText); }

// Reads the result variable and one text, and stores what `make` gives.
template <typename Make>
void StoreFromText(Make make) {
  const std::string variable = NeedVariable();
  std::string text = NeedParameter();
  make(text);
  SetVariable(variable, text);
}

// STRLPAD, STRLPADZERO and STRRPAD: pads text to width with `fill`; a text of
// width or more characters is kept as it is.
void Pad(char fill, bool inFront) {
  const std::string variable = NeedVariable();
  const int32_t width = CappedLength(NeedNumber());
  std::string text = NeedParameter();
  const size_t wanted = static_cast<size_t>(width);
  if (text.size() < wanted) {
    const std::string padding(wanted - text.size(), fill);
    text = inFront ? padding + text : text + padding;
  }
  SetVariable(variable, text);
}

}  // namespace

void Cmd_STRLENGTH() {
  const std::string variable = NeedVariable();
  const std::string text = NeedParameter();
  StoreNumber(variable, static_cast<int32_t>(text.size()));
}

void Cmd_STRUCASE() { StoreFromText([](std::string& t) { UpperCase(t); }); }
void Cmd_STRLCASE() { StoreFromText([](std::string& t) { LowerCase(t); }); }
void Cmd_STRTRIM() { StoreFromText([](std::string& t) { Trim(t); }); }

void Cmd_STRLPAD() { Pad(' ', true); }
void Cmd_STRLPADZERO() { Pad('0', true); }
void Cmd_STRRPAD() { Pad(' ', false); }

void Cmd_STRPIECE() {
  const std::string variable = NeedVariable();
  const int32_t start = NeedNumber();
  const int32_t count = NeedNumber();
  const std::string text = NeedParameter();
  // Start 0 counts as 1; a negative start lies beyond the text (as an
  // unsigned offset it is huge), and so does a negative count's piece.
  const int64_t offset = start == 0 ? 0 : static_cast<int64_t>(start) - 1;
  std::string piece;
  if (offset >= 0 && static_cast<uint64_t>(offset) < text.size() && count > 0) {
    piece = text.substr(static_cast<size_t>(offset), static_cast<size_t>(count));
  }
  SetVariable(variable, piece);
}

void Cmd_STRREPEAT() {
  const std::string variable = NeedVariable();
  const std::string character = NeedNonEmptyParameter();
  const int32_t count = CappedLength(NeedNumber());
  // A number names the character by its code ("65" is "A"); code 0 ends the
  // text at once and so gives an empty result.
  const char c = IsNumberText(character) ? static_cast<char>(TextToNumber(character) & 0xFF)
                                         : character[0];
  SetVariable(variable, c == 0 ? std::string() : std::string(static_cast<size_t>(count), c));
}

void Cmd_STRFIND() {
  const std::string variable = NeedVariable();
  const bool ignoreCase = (NeedNumber() & 0xFF) != 0;
  std::string part = NeedParameter();
  std::string text = NeedParameter();
  if (ignoreCase) {
    UpperCase(part);
    UpperCase(text);
  }
  const size_t at = text.find(part);
  StoreNumber(variable, at == std::string::npos ? 0 : static_cast<int32_t>(at + 1));
}

void Cmd_STRFIRST() {
  const std::string first = NeedVariable();
  const std::string list = NeedVariable();
  const std::string delimiters = NeedParameter();
  const std::string value = GetVariable(list);
  const size_t at = delimiters.empty() ? std::string::npos : value.find_first_of(delimiters);
  // The list is set first, so when both names are the same variable the
  // first piece wins.
  if (at == std::string::npos) {
    SetVariable(list, "");
    SetVariable(first, value);
  } else {
    SetVariable(list, std::string_view(value).substr(at + 1));
    SetVariable(first, std::string_view(value).substr(0, at));
  }
}

void Cmd_STRADDBACKSLASH() {
  StoreFromText([](std::string& path) {
    Trim(path);
    if (!path.empty() && path.back() != ':' && path.back() != '\\') path += '\\';
  });
}

void Cmd_STRISNUMERIC() {
  const std::string variable = NeedVariable();
  const std::string text = NeedParameter();
  SetVariable(variable, IsNumberText(text) ? "1" : "0");
}

void Cmd_STRISLABEL() {
  const std::string variable = NeedVariable();
  std::string name = NeedParameter();
  UpperCase(name);
  SetVariable(variable, FindLabel(name) >= 0 ? "1" : "0");
}

}  // namespace zanth
