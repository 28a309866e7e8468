/*
 * Takes a command's parameters one token at a time from the front of the interpreter's shared
 * ParamText. NextParam classifies each token by its first character, copies it out, and erases it
 * along with the blanks and commas around it. The Need helpers report the matching error when the
 * kind is wrong. Each call shortens ParamText, so parameters must be read in the order they are
 * written.
 */
#include "player/params.h"

#include "player/interpreter.h"
#include "player/text.h"
#include "player/variables.h"

namespace zanth {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return IsBlank(c) || c == ','; }

}  // namespace

ParamKind NextParam(std::string& out, int resolve) {
  std::string& text = Interp().ParamText;
  size_t i = 0;
  while (i < text.size() && IsSeparator(text[i])) ++i;
  if (i >= text.size()) {
    out.clear();
    // Clearing the leftover text means that text made only of blanks and commas counts as ended
    // for ParamListEnded.
    text.clear();
    return PARAM_NONE;
  }

  ParamKind kind;
  const char c = text[i];
  const char next = i + 1 < text.size() ? text[i + 1] : '\0';
  if (c == '"' || c == '\'') {
    const size_t close = text.find(c, i + 1);
    // A quote with no closing partner takes the rest of the text.
    if (close == std::string::npos) {
      out = text.substr(i + 1);
      i = text.size();
    } else {
      out = text.substr(i + 1, close - i - 1);
      i = close + 1;
    }
    SubstituteVariables(out);
    kind = PARAM_STRING;
  } else if (c == '=' || c == '<' || c == '>' || (c == '@' && (next == '=' || next == '<' || next == '>'))) {
    // The characters are read in the fixed order @, <, >, =, so "<>" and ">=" are single tokens
    // but "=<" gives "=" and then "<".
    const size_t start = i;
    if (text[i] == '@') ++i;
    if (i < text.size() && text[i] == '<') ++i;
    if (i < text.size() && text[i] == '>') ++i;
    if (i < text.size() && text[i] == '=') ++i;
    out = text.substr(start, i - start);
    kind = PARAM_COMPARE;
  } else if (c == '*' || c == '/' || c == '+' || c == '|' || c == '^' || c == '%' || c == '&' ||
             (c == '-' && !IsDigit(next))) {
    out.assign(1, c);
    ++i;
    kind = PARAM_OPERATOR;
  } else {
    const size_t start = i;
    // A '-' before a digit falls through to here, so "-5" stays one token instead of becoming an
    // operator.
    if (text[i] == '-') ++i;
    while (i < text.size() && (IsAsciiLetter(text[i]) || IsDigit(text[i]))) ++i;
    out = text.substr(start, i - start);
    if (resolve == 0) {
      kind = PARAM_WORD;
    } else {
      // Only words that begin with a letter are looked up; "-5" or "12" are kept as written and
      // classed by IsNumberText.
      if (!out.empty() && IsAsciiLetter(out[0])) GetVariable(out, out);
      kind = (!out.empty() && IsNumberText(out)) ? PARAM_NUMBER : PARAM_STRING;
    }
  }

  while (i < text.size() && IsSeparator(text[i])) ++i;
  text.erase(0, i);
  return kind;
}

std::string NeedVariable() {
  std::string name;
  if (NextParam(name, 0) != PARAM_WORD) ScriptErrorLine(kNeedVariable);
  return name;
}

int32_t NeedNumber() {
  std::string value;
  if (NextParam(value, 1) != PARAM_NUMBER) ScriptErrorLine(kNeedNumber);
  return TextToNumber(value);
}

std::string NeedParameter() {
  std::string value;
  if (NextParam(value, 1) == PARAM_NONE) ScriptErrorLine(kNeedParameter);
  return value;
}

std::string NeedNonEmptyParameter() {
  std::string value;
  if (NextParam(value, 1) == PARAM_NONE || value.empty()) ScriptErrorLine(kNeedNonEmpty);
  return value;
}

bool OptionalParameter(std::string& out, ParamKind& kind) {
  kind = NextParam(out, 1);
  return kind != PARAM_NONE;
}

void StoreNumber(const std::string& variable, int32_t value) { SetVariable(variable, NumberToText(value)); }

bool ParamListEnded() {
  const std::string& text = Interp().ParamText;
  return text.empty() || text[0] == '#' || text[0] == ';';
}

}  // namespace zanth
