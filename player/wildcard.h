#pragma once
// Wildcard names of the file commands: "*" stands for any run of characters,
// "?" for any one character, and letters match without regard to case.
// "*.*" matches every name, with or without a dot, and a pattern ending in
// ".*" also matches the names without an extension ("readme" matches "read*.*").

#include <string>
#include <string_view>

namespace zanth {

bool HasWildcards(std::string_view text);

// True when `name` (one path component) matches `pattern`.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The name a wildcard copy or rename gives to `sourceName`: the target
// pattern's name and extension are each built against the source's name and
// extension; "?" takes the source character at the same position, "*" takes
// the rest of the source piece from that position, any other character is
// kept. Trailing dots are dropped (the old file system ignored them, so
// "*.*" gives a name without extension its own name back).
std::string WildcardTarget(std::string_view targetPattern, std::string_view sourceName);

}  // namespace zanth
