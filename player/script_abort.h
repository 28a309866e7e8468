#pragma once
// ScriptError abandons every running script, handler and wait by throwing
// ScriptAbort; only the program's entry catches it. Nothing else may catch it.

namespace zanth {

struct ScriptAbort {};

}  // namespace zanth
