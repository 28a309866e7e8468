#pragma once
// The variable store: every variable is a text under an upper-case name.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zanth {

// The store holds at most this many bytes of names and values (each variable
// costs its name + 2 bytes + its value). A new value that does not fit is
// dropped without a message.
inline constexpr size_t kVariableStoreBytes = 32768;

// Copies the value of `name` (trimmed, upper-cased) into out; "" when unset.
void GetVariable(std::string& out, std::string name);
std::string GetVariable(std::string name);

// Stores `value` under `name` (trimmed, upper-cased); an empty value removes
// the variable. Writes the assignment to the debug file when one is open.
void SetVariable(std::string name, std::string_view value);

// Replaces every %NAME% reference inside `text` in place.
void SubstituteVariables(std::string& text);

// All variables in the order in which they were first set (VARLIST).
std::vector<std::pair<std::string, std::string>> AllVariables();

// Bytes of the store in use.
size_t VariableBytesInUse();

// Forgets every variable and the VARPUSH stack (program start, tests).
void ResetVariables();

}  // namespace zanth
