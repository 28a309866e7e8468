#pragma once
// Runs one short script per case and reads back what a user would see: one
// variable's value and the text of the error box.

#include <string>

#include "tests/support/script_harness.h"

struct ScriptOutcome {
  std::string value;  // the variable after the run; "" when unset
  std::string error;  // the error box text; "" when there was none
};

// X is set to "old" first, so that a result that removes X shows as "".
inline ScriptOutcome RunCase(ScriptHarness& h, const std::string& lines, const std::string& variable = "X") {
  const std::string printed = h.Run("VARSET X 'old'\n" + lines + "\n");
  return {ScriptHarness::Variable(variable), ScriptHarness::ErrorBox(printed)};
}

// The error box of a failing command: the message (its first blank dropped),
// the command's line as detail, and where it stands.
inline std::string ErrorText(const std::string& message, const std::string& command, int line,
                             const std::string& script = "main.zs") {
  return message + command + "\n  In script file: " + script + "  At line number: " + std::to_string(line) + ".\n";
}
