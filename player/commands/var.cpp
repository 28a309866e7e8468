// The VAR commands: set, free, list, and save/restore groups of variables.

#include <vector>

#include "display/window.h"
#include "player/commands/commands.h"
#include "player/debug_file.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/text.h"
#include "player/variables.h"

namespace zanth {
namespace {

// The VARPUSH stack keeps the packed layout the scripts were written against:
// a frame is 0xFF 0xFF 0xFF, then for each variable 0xFF, name, 0xFF, value.
// Its size is fixed; a push that does not fit stops the script.
constexpr size_t kVariableStackBytes = 8188;

struct PushedVariable {
  std::string name;
  std::string value;
};

struct VariableFrame {
  std::vector<PushedVariable> entries;
  size_t bytes = 3;
};

struct VariableStack {
  std::vector<VariableFrame> frames;
  size_t bytes = 0;
};

VariableStack& Stack() {
  static VariableStack stack;
  return stack;
}

}  // namespace

void ResetVariableStack() {
  Stack().frames.clear();
  Stack().bytes = 0;
}

void Cmd_VARSET() {
  const std::string name = NeedVariable();
  std::string value = NeedParameter();
  if (value == "=") value = NeedParameter();
  SetVariable(name, value);
}

void Cmd_VARFREE() {
  do {
    SetVariable(NeedVariable(), "");
  } while (!ParamListEnded());
}

void Cmd_VARLIST() {
  if (!DisplayWindowExists()) ScriptError(kNoWindowYet);
  const auto all = AllVariables();
  if (DebugFileIsOpen()) {
    DebugWrite("\r\n");
    for (const auto& [name, value] : all) {
      DebugWrite(name + "=" + value + "\r\n");
      DebugFlush();
    }
    return;
  }
  for (const auto& [name, value] : all) WriteTextOutput(name + "=" + value + "\n");
}

void Cmd_VARPUSH() {
  VariableStack& stack = Stack();
  VariableFrame frame;
  do {
    std::string name = NeedVariable();
    UpperCase(name);
    std::string value = GetVariable(name);
    frame.bytes += name.size() + value.size() + 2;
    frame.entries.push_back({std::move(name), std::move(value)});
  } while (!ParamListEnded());
  if (stack.bytes + frame.bytes > kVariableStackBytes) ScriptErrorLine("  Variable stack full in command:\r\n    ");
  stack.bytes += frame.bytes;
  stack.frames.push_back(std::move(frame));
}

void Cmd_VARPOP() {
  VariableStack& stack = Stack();
  if (stack.frames.empty()) return;
  VariableFrame frame = std::move(stack.frames.back());
  stack.frames.pop_back();
  stack.bytes -= frame.bytes;
  for (auto it = frame.entries.rbegin(); it != frame.entries.rend(); ++it) SetVariable(it->name, it->value);
}

}  // namespace zanth
