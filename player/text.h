#pragma once
// Text rules of the script language.
//
// A blank is any byte whose value, taken as a signed 8-bit number, is at most
// 32: control characters, the space and every byte from 128 to 255. A zero
// byte ends a text and is never a blank. Upper- and lower-casing touch the
// ASCII letters only. Numbers are signed 32-bit decimal texts; arithmetic wraps.

#include <cstdint>
#include <string>
#include <string_view>

namespace zanth {

inline bool IsBlank(char c) { return c != 0 && static_cast<signed char>(c) <= 32; }

void TrimLeft(std::string& text);
void TrimRight(std::string& text);
void Trim(std::string& text);
std::string_view TrimmedView(std::string_view text);

void UpperCase(std::string& text);
void LowerCase(std::string& text);
char UpperChar(char c);

// Converts a number text: leading blanks skipped, an optional sign, then
// decimal digits up to the first other character, modulo 2^32; no digits give 0.
int32_t TextToNumber(std::string_view text);

// True when text, after skipping one leading blank if there is one, is an
// optional "-" followed by digits only ("-" alone counts; "" does not).
bool IsNumberText(std::string_view text);

// "%i" formatting.
std::string NumberToText(int32_t value);

// Splits off the first token of `text` (which is left-trimmed first): a token
// that begins with a double quote runs to the next double quote and is taken
// without the quotes (without a closing quote the whole text is the token);
// otherwise it runs to the first blank, and the blanks after it and at most one
// comma after those are skipped. Returns the token, trimmed; `text` becomes the
// rest, trimmed. Used for the command line and for variable substitution.
std::string SplitFirstToken(std::string& text);

// Splits a command word off a line: the text up to the first blank; the
// blanks after it and at most one comma after those are skipped; `rest` is
// left-trimmed. The word is returned as written (not upper-cased).
std::string SplitCommandWord(std::string_view line, std::string& rest);

}  // namespace zanth
