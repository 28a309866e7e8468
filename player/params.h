#pragma once
// Reading a command's parameters from ParamText.

#include <cstdint>
#include <string>

namespace zanth {

enum ParamKind : uint8_t {
  PARAM_STRING = 0,    // a quoted string, or a resolved value that is not a number (also an empty one)
  PARAM_NUMBER = 1,    // a resolved value that is a number
  PARAM_WORD = 2,      // a bare word, not resolved
  PARAM_COMPARE = 3,   // a comparison operator
  PARAM_OPERATOR = 4,  // a one-character arithmetic operator
  PARAM_NONE = 255,    // nothing left
};

// Takes the next token from the front of ParamText into `out`. With resolve
// 1 a bare word that begins with a letter is replaced by the variable's value;
// quoted strings have their %NAME% references substituted.
ParamKind NextParam(std::string& out, int resolve);

// The conventions every handler follows; each reports through ScriptError
// with CurrentLine as the detail.
std::string NeedVariable();           // resolve 0, PARAM_WORD     else "  Needed a variable in command:\r\n    "
int32_t NeedNumber();                 // resolve 1, PARAM_NUMBER   else "  Needed a number in command:\r\n    "
std::string NeedParameter();          // resolve 1, not PARAM_NONE else "  Needed a parameter in command:\r\n    "
std::string NeedNonEmptyParameter();  // resolve 1, not none/empty else "  Needed a non-empty parameter in command:\r\n    "

// An optional trailing parameter: false when none is left (PARAM_NONE).
bool OptionalParameter(std::string& out, ParamKind& kind);

// Stores a numeric result as "%i".
void StoreNumber(const std::string& variable, int32_t value);

// True when ParamText is empty or starts with "#" or ";" (end of a list of names).
bool ParamListEnded();

// The error texts shared by many commands.
inline constexpr const char* kNeedVariable = "  Needed a variable in command:\r\n    ";
inline constexpr const char* kNeedNumber = "  Needed a number in command:\r\n    ";
inline constexpr const char* kNeedParameter = "  Needed a parameter in command:\r\n    ";
inline constexpr const char* kNeedNonEmpty = "  Needed a non-empty parameter in command:\r\n    ";
inline constexpr const char* kNoWindowYet = "  A window hasn't been created yet (use ScreenGraphics first).\r\n";

}  // namespace zanth
