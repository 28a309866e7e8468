#pragma once
// The interpreter's state and its one error path.
//
// A script is compiled at load into a code buffer of packed records (16-bit
// line number, 8-bit command index, zero-terminated parameter text); positions
// are byte offsets into the innermost script's code buffer. Nested runs (CALL)
// save and restore the innermost script's position, end and label base.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "player/mci/interpreter.h"
#include "player/title_view.h"

namespace zanth {

// RunState values.
inline constexpr uint8_t kRunOn = 0;           // go on with the next record
inline constexpr uint8_t kRunCurrentLine = 1;  // run CurrentLine as a command next
inline constexpr uint8_t kLeaveScript = 2;     // leave the current script
inline constexpr uint8_t kEndAll = 3;          // end all scripts

inline constexpr size_t kLineBufferBytes = 768;  // a line holds at most 767 bytes
inline constexpr size_t kMaxLabels = 512;
inline constexpr size_t kMaxLabelChars = 31;     // longer label names are cut to this
inline constexpr int kReturnStackEntries = 64;

struct Label {
  std::string name;   // upper-case
  uint32_t position;  // code position of the next record after the label line
};

struct Interpreter {
  std::string CurrentLine;  // the executing command's text (at most 767 bytes)
  std::string ParamText;    // the unread parameter text of the executing command
  int32_t LineNumber = 0;
  std::string ScriptName;   // file name of the script being run
  uint8_t RunState = kRunOn;

  // The innermost running script.
  const std::vector<uint8_t>* code = nullptr;
  uint32_t programPosition = 0;  // next record to execute
  uint32_t codeEnd = 0;          // just past the last record

  std::vector<Label> labels;  // all running scripts' labels, innermost last
  size_t labelBase = 0;       // first label of the innermost script

  std::array<uint32_t, kReturnStackEntries> returnStack{};
  int returnDepth = 0;
  int returnBase = 0;  // where the innermost script's end marker sits; RETURN pops no lower

  std::string DebugIndent;
  uint32_t HostWindow = 0;
  bool showInfoBoxAtExit = true;
  std::string commandLineRest;  // the command line after the script name (SYSTEMCOMMANDLINE)
  bool mousePresent = true;
  bool windowsNt = true;

  MciInterpreter mci;  // the devices MCISENDSTRING opened
  TitleView view;      // how file names become paths; the confined title's files
};

// The one interpreter of the program.
Interpreter& Interp();

// Reports an error: closes the display, writes the error to the debug file,
// shows the "Error" box (message without its first blank, detail, tail and the
// script file and line) and abandons every running script; the program then
// ends normally. Never returns.
[[noreturn]] void ScriptError(std::string_view message, std::string_view detail = {},
                              std::string_view tail = {});

// ScriptError with CurrentLine as detail and "\r\n" as tail, the usual form.
[[noreturn]] void ScriptErrorLine(std::string_view message);

// Loads the named script and runs it to its end. ".zs" is appended to a name
// without extension (name is changed in place). Returns false when the file
// could not be opened; true after the script ended.
bool RunScript(std::string& name, const char* startLabel = nullptr);

struct BufferedFile;

// The loader: compiles an open script file into command records (appending
// its labels to the label table). Reports bad lines through ScriptError.
void CompileScript(BufferedFile* file, std::vector<uint8_t>& code);

// The position of the label `name` (upper-case; only its first 31 characters
// count) among the innermost script's labels, latest definition first; -1
// when not found.
int64_t FindLabel(std::string_view name);

// Text blocks: the lines after a TEXTBEGIN line, up to a line whose first
// word is TEXTEND, are stored as they stand (not compiled) right after the
// TEXTBEGIN record. TEXTBEGIN takes them with NextTextBlockLine, which
// advances the program position; it returns false after the TEXTEND line,
// and at the end of the script (then `atEnd` is set).
bool NextTextBlockLine(std::string& line, bool& atEnd);

// After every command and inside waits: pumps the window's messages and
// services the sound tracks.
void Housekeeping();

// Pushes a code position on the return stack; false when it is full.
bool PushReturn(uint32_t position);

}  // namespace zanth
