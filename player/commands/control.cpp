// Control flow: jumps to labels, subroutines, conditions, running other
// script files and texts, ending, and timed waits.

#include <cstdint>
#include <string>

#include "decoder/clock.h"
#include "platform/time.h"
#include "player/commands/commands.h"
#include "player/compare_values.h"
#include "player/debug_file.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/text.h"
#include "player/variables.h"

namespace zanth {
namespace {

constexpr const char* kLabelNotFound = "  Label not found:\r\n    ";
constexpr const char* kTooManyGosubs = "  Too many GOSUBs.";
constexpr const char* kErrorOpeningScript = "  Error opening script in command:\r\n    ";

// Reads a label parameter and continues at that label of the innermost script.
void JumpToLabelParameter() {
  std::string label = NeedNonEmptyParameter();
  UpperCase(label);
  const int64_t position = FindLabel(label);
  if (position < 0) ScriptError(kLabelNotFound, label, "\r\n");
  Interp().programPosition = static_cast<uint32_t>(position);
  DebugWrite("\r\n");
}

// Reads value1, operator and value2 of IF and IFSET and compares them; the
// decision goes to the debug trace.
bool ReadAndCompare() {
  const std::string a = NeedParameter();
  // A bare word in the operator position is a variable holding the operator.
  const std::string op = NeedNonEmptyParameter();
  const std::string b = NeedParameter();
  const bool holds = CompareValues(a, op, b);
  DebugWrite(holds ? "  ***True " : "  ***False");
  return holds;
}

// Runs a script file from a command of the running script. The called script
// reuses CurrentLine, ParamText and LineNumber; they are put back afterwards
// so that whatever follows the parameters on the calling line (a comment or
// "; command") is handled like on any other line, and errors there name the
// calling line. The trace indentation is put back too: a called script that
// ends by a RETURN (as the subroutine of CALLANDGOSUB does) or by EXIT inside
// a GOSUB would otherwise leave the caller's lines indented two blanks too
// little or too much, out of step with the scripts and GOSUBs really running.
void CallScript(std::string file, const char* startLabel) {
  Interpreter& in = Interp();
  const std::string savedName = in.ScriptName;
  const std::string savedLine = in.CurrentLine;
  const std::string savedRest = in.ParamText;
  const std::string savedIndent = in.DebugIndent;
  const int32_t savedLineNumber = in.LineNumber;
  if (!RunScript(file, startLabel)) ScriptErrorLine(kErrorOpeningScript);
  in.ScriptName = savedName;
  in.CurrentLine = savedLine;
  in.ParamText = savedRest;
  in.DebugIndent = savedIndent;
  in.LineNumber = savedLineNumber;
}

// Waits, keeping the window and the sound tracks serviced, while `waiting`
// says so.
template <typename Pred>
void WaitWhile(Pred waiting) {
  while (waiting(ZanthMilliseconds())) {
    Housekeeping();
    platform::SleepMs(0);
  }
}

}  // namespace

void Cmd_GOTO() { JumpToLabelParameter(); }

void Cmd_GOSUB() {
  Interpreter& in = Interp();
  if (in.returnDepth >= kReturnStackEntries) ScriptError(kTooManyGosubs);
  in.DebugIndent += "  ";
  // The program position already points at the record after the GOSUB.
  const bool pushed = PushReturn(in.programPosition);
  (void)pushed;  // cannot fail: the depth was checked above
  JumpToLabelParameter();
}

void Cmd_RETURN() {
  Interpreter& in = Interp();
  TrimLeft(in.ParamText);
  // Popping a script's end marker jumps past its last record, which ends
  // that script as if its last line had run. The entries below it belong to
  // the calling scripts: their positions lie in other code buffers, so a
  // second RETURN on the same line ("RETURN ; RETURN") only leaves the script.
  if (in.returnDepth > in.returnBase) {
    in.programPosition = in.returnStack[--in.returnDepth];
    const size_t indent = in.DebugIndent.size();
    in.DebugIndent.resize(indent >= 2 ? indent - 2 : 0);
  } else {
    in.RunState = kLeaveScript;
  }
  DebugWrite("\r\n");
}

void Cmd_IF() {
  Interpreter& in = Interp();
  if (ReadAndCompare()) {
    // The rest of the line is the command to run; the loop runs it next.
    in.CurrentLine = in.ParamText;
    in.RunState = kRunCurrentLine;
  } else {
    in.ParamText.clear();
  }
}

void Cmd_IFSET() {
  const bool holds = ReadAndCompare();
  const std::string variable = NeedVariable();
  // Both values are always read, so a missing one is reported either way.
  const std::string ifTrue = NeedParameter();
  const std::string ifFalse = NeedParameter();
  SetVariable(variable, holds ? ifTrue : ifFalse);
}

void Cmd_CALL() {
  std::string file = NeedNonEmptyParameter();
  CallScript(std::move(file), nullptr);
}

void Cmd_CALLANDGOSUB() {
  std::string file = NeedNonEmptyParameter();
  std::string label = NeedNonEmptyParameter();
  UpperCase(label);
  CallScript(std::move(file), label.c_str());
}

void Cmd_INTERPRET() {
  Interpreter& in = Interp();
  // Read straight into CurrentLine: when nothing is there, the error's detail
  // is empty.
  const ParamKind kind = NextParam(in.CurrentLine, 1);
  if (kind == PARAM_NONE || in.CurrentLine.empty()) ScriptErrorLine(kNeedNonEmpty);
  in.RunState = kRunCurrentLine;
}

void Cmd_EXIT() {
  Interpreter& in = Interp();
  TrimLeft(in.ParamText);
  in.RunState = kLeaveScript;
}

void Cmd_END() {
  Interpreter& in = Interp();
  TrimLeft(in.ParamText);
  in.RunState = kEndAll;
}

void Cmd_DELAY() {
  const int32_t delayMs = NeedNumber();
  if (delayMs <= 0) return;
  // Counting the elapsed time rather than comparing with a target keeps the
  // wait right across the 32-bit wrap of the clock.
  const uint32_t start = ZanthMilliseconds();
  const uint32_t wanted = static_cast<uint32_t>(delayMs);
  WaitWhile([&](uint32_t now) { return now - start < wanted; });
}

void Cmd_DELAYUNTIL() {
  const uint32_t until = static_cast<uint32_t>(NeedNumber());
  // A time up to 2^31 ms ahead is waited for, across the clock's wrap; any
  // other time counts as passed, so a stale or negative time never hangs.
  WaitWhile([&](uint32_t now) { return static_cast<int32_t>(until - now) > 0; });
}

}  // namespace zanth
