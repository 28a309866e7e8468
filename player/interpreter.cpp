/*
 * Compiles a script file into packed records and runs them, keeping all progress in the single
 * Interpreter returned by Interp(). RunScript saves the caller's code pointer, position, end,
 * label base and return depth. It then compiles the file with CompileScript, which appends the
 * script's labels to the shared label table, and pushes an end marker on the return stack.
 * ExecuteRecords decodes one record at a time, calls the command's handler, and lets FinishCommand
 * act on RunState and on any ";" left in ParamText. ScriptError shows the error box and throws
 * ScriptAbort. A normal return from ExecuteRecords lets RunScript drop the script's labels and
 * restore the caller's state.
 */
#include "player/interpreter.h"

#include <cstdio>

#include "decoder/zanth.h"
#include "display/window.h"
#include "platform/message_box.h"
#include "platform/time.h"
#include "player/command_table.h"
#include "player/debug_file.h"
#include "player/file_layer.h"
#include "player/mci/interpreter.h"
#include "player/script_abort.h"
#include "player/text.h"

namespace zanth {
namespace {

// Scripts larger than this are refused: a script is compiled whole into memory.
constexpr uint64_t kLargestScriptBytes = 64u << 20;
// 767: ReadScriptLine splits physical lines longer than this, and CutToLine truncates CurrentLine
// to it.
constexpr size_t kLargestLine = kLineBufferBytes - 1;

// Command indexes above the table's mark the lines of a text block.
constexpr uint8_t kTextLineRecord = 255;
constexpr uint8_t kTextEndRecord = 254;
// Command indexes must stay below both text markers, or a text line would decode as a command.
static_assert(kCommandCount < kTextEndRecord);

// Only the first word counts, after trimming and upper-casing, so "  textend anything" also closes
// the block.
bool IsTextEndLine(const std::string& line) {
  std::string rest;
  std::string word = SplitCommandWord(TrimmedView(line), rest);
  UpperCase(word);
  return word == "TEXTEND";
}

// The 7-character line number field of the trace: "%i:      " cut to 7.
std::string LineField(int32_t line) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%i:      ", static_cast<int>(line));
  return std::string(buffer).substr(0, 7);
}

// CurrentLine can be set by handlers, so its length is bounded again here.
void CutToLine(std::string& text) {
  if (text.size() > kLargestLine) text.resize(kLargestLine);
}

// One compiled command line: 16-bit line number, command index, parameter
// text, zero byte.
void AppendRecord(std::vector<uint8_t>& code, int32_t line, int index, const std::string& text) {
  code.push_back(static_cast<uint8_t>(line & 0xFF));
  code.push_back(static_cast<uint8_t>((line >> 8) & 0xFF));
  code.push_back(static_cast<uint8_t>(index));
  code.insert(code.end(), text.begin(), text.end());
  code.push_back(0);
}

// Reads one line of at most 767 bytes (a longer line continues as the next
// one); false at the end of the file. A zero byte ends the line's text.
bool ReadScriptLine(BufferedFile* file, std::string& line) {
  // The loop stops after 767 bytes without a newline, so the remainder is read as the next line
  // and counted as a separate line number. A last line without a newline is still returned,
  // because any byte sets `any`.
  line.clear();
  bool any = false;
  while (line.size() < kLargestLine) {
    const int c = FileReadByte(file);
    if (c < 0) break;
    any = true;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  // The whole line is consumed first, so bytes after a zero byte are read and dropped rather than
  // starting a new line.
  const size_t zero = line.find('\0');
  if (zero != std::string::npos) line.resize(zero);
  return any;
}

}  // namespace

// LineNumber starts at 1 and advances for every line read: blank lines, comments, labels and text
// lines alike. This keeps error reports and traces on the file's own numbering.
void CompileScript(BufferedFile* file, std::vector<uint8_t>& code) {
  Interpreter& in = Interp();
  // The size is checked before reserving, so an oversized file aborts before any buffer is
  // allocated.
  const uint64_t length = FileLength(file);
  if (length > kLargestScriptBytes) ScriptError("  Script file too large:\r\n    ", FileName(file), "\r\n");
  code.reserve(static_cast<size_t>(length) + 64);
  in.LineNumber = 1;
  std::string line;
  const int textBegin = FindCommand("TEXTBEGIN");
  bool inTextBlock = false;
  while (FileTell(file) < length) {
    // Housekeeping runs per line, which keeps the window and sound serviced during a long compile.
    Housekeeping();
    // CR and LF are both stripped next, so CRLF and LF files compile alike.
    if (!ReadScriptLine(file, line)) break;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Inside a block, lines keep their leading blanks and '#' lines are stored too, so TEXTBEGIN's
    // handler gets them as written.
    if (inTextBlock) {
      const bool end = IsTextEndLine(line);
      AppendRecord(code, in.LineNumber, end ? kTextEndRecord : kTextLineRecord, line);
      inTextBlock = !end;
      ++in.LineNumber;
      continue;
    }
    // Blank and '#' lines produce no record at all.
    TrimLeft(line);
    if (line.empty() || line[0] == '#') {
      ++in.LineNumber;
      continue;
    }
    // The label's position is code.size(), the offset of the next record, so a jump to it lands on
    // the following command. Duplicate names are all stored, and FindLabel returns the latest.
    if (line[0] == ':') {
      const size_t hash = line.find('#');
      if (hash != std::string::npos) line.resize(hash);
      TrimRight(line);
      UpperCase(line);
      // The table also holds the labels of every calling script, so the 512 limit is shared by all
      // nested runs.
      if (in.labels.size() >= kMaxLabels) ScriptError("  Too many labels.");
      std::string name = line.substr(1, kMaxLabelChars);
      in.labels.push_back({std::move(name), static_cast<uint32_t>(code.size())});
      ++in.LineNumber;
      continue;
    }
    std::string rest;
    std::string word = SplitCommandWord(line, rest);
    UpperCase(word);
    const int index = FindCommand(word);
    // An unknown command word aborts the compile at once, because ScriptError throws.
    if (index < 0) ScriptError("  Bad script command:\r\n    ", word + " " + rest, "\r\n");
    AppendRecord(code, in.LineNumber, index, rest);
    // Only a TEXTBEGIN record opens a block; the next line decides whether it closes.
    inTextBlock = index == textBegin;
    ++in.LineNumber;
  }
}

namespace {

// With auto-pause on, the script stalls while the window exists without focus, polling every
// millisecond. Closing the window ends the stall.
void AfterCommandHousekeeping() {
  Housekeeping();
  if (AutoPauseEnabled() && DisplayWindowExists()) {
    while (!DisplayHasFocus() && DisplayWindowExists()) {
      platform::SleepMs(1);
      Housekeeping();
    }
  }
}

// Runs CurrentLine as a command line. Returns false when there was nothing
// to run (empty or a comment).
bool StartCurrentLine() {
  Interpreter& in = Interp();
  CutToLine(in.CurrentLine);
  if (in.CurrentLine.empty() || in.CurrentLine[0] == '#') return false;
  std::string line = in.CurrentLine;
  TrimLeft(line);
  std::string rest;
  std::string word = SplitCommandWord(line, rest);
  UpperCase(word);
  const int index = FindCommand(word);
  if (index < 0) ScriptErrorLine("  Bad script command:\r\n    ");
  // ParamText must be set before the handler runs, because handlers read their parameters from it.
  in.ParamText = std::move(rest);
  // " -> " marks in the trace a command run from CurrentLine rather than from a compiled record.
  if (DebugFileIsOpen()) DebugWrite(in.DebugIndent + " -> " + LineField(in.LineNumber) + in.CurrentLine);
  CommandAt(index).handler();
  return true;
}

// What follows a handler: the trace's line end, housekeeping, and the
// dispatch on RunState, which may run further commands from CurrentLine or
// from a ";" after the parameters. Returns false when the script must stop.
bool FinishCommand() {
  Interpreter& in = Interp();
  for (;;) {
    if (DebugFileIsOpen()) DebugWrite("\r\n");
    AfterCommandHousekeeping();
    // RunState goes back to kRunOn before a chained command runs, so that command can set it
    // again. kEndAll is left set, so every ExecuteRecords loop up the chain stops.
    switch (in.RunState) {
      case kRunCurrentLine:
        in.RunState = kRunOn;
        if (!StartCurrentLine()) return true;
        continue;
      case kLeaveScript:
        in.RunState = kRunOn;
        return false;
      case kEndAll:
        return false;
      default:
        break;
    }
    const std::string& left = in.ParamText;
    // After a handler, any parameters it did not read are left in ParamText. Only nothing, a '#'
    // comment, or ";" followed by a further command may remain; for example "A x ; B y" runs B
    // with "y" once A has read "x".
    if (left.empty() || left[0] == '#') return true;
    if (left[0] != ';') ScriptErrorLine("  Bad script command:\r\n    ");
    in.CurrentLine = left.substr(1);
    Trim(in.CurrentLine);
    if (!StartCurrentLine()) return true;
  }
}

// The start label is resolved inside the loop, after the codeEnd check, so an empty script ends
// without looking the label up.
void ExecuteRecords(const char* startLabel) {
  Interpreter& in = Interp();
  const std::vector<uint8_t>& code = *in.code;
  bool startPending = startLabel != nullptr;
  while (in.programPosition < in.codeEnd && in.RunState != kEndAll) {
    if (startPending) {
      startPending = false;
      std::string label(startLabel);
      UpperCase(label);
      const int64_t position = FindLabel(label);
      if (position < 0) ScriptError("  Label not found:\r\n    ", label, "\r\n");
      in.programPosition = static_cast<uint32_t>(position);
      if (DebugFileIsOpen()) DebugWrite("\r\n");
      continue;
    }
    uint32_t pos = in.programPosition;
    // The record's line number is decoded low byte first, mirroring AppendRecord.
    in.LineNumber = code[pos] | (code[pos + 1] << 8);
    const int index = code[pos + 2];
    pos += 3;
    const char* text = reinterpret_cast<const char*>(code.data() + pos);
    in.ParamText.assign(text);
    // The position is advanced before the handler runs, so a handler that sets programPosition (a
    // jump) overrides the advance.
    in.programPosition = pos + static_cast<uint32_t>(in.ParamText.size()) + 1;
    // Text records are skipped when reached without TEXTBEGIN.
    if (index == kTextLineRecord || index == kTextEndRecord) continue;  // a text block reached by a jump
    const Command& command = CommandAt(index);
    in.CurrentLine = std::string(command.name) + " " + in.ParamText;
    if (DebugFileIsOpen()) DebugWrite(in.DebugIndent + LineField(in.LineNumber) + in.CurrentLine);
    command.handler();
    if (!FinishCommand()) break;
  }
}

// The scan runs backwards to the last '.', stopping at a separator or drive colon: "intro.txt" is
// true, "dir.v/intro" and "c:intro" are false.
bool HasExtension(const std::string& name) {
  for (size_t i = name.size(); i-- > 0;) {
    const char c = name[i];
    if (c == '.') return true;
    if (c == ':' || c == '\\' || c == '/') return false;
  }
  return false;
}

}  // namespace

Interpreter& Interp() {
  // A function-local static, so the instance is created on first use.
  static Interpreter interpreter;
  return interpreter;
}

void ScriptError(std::string_view message, std::string_view detail, std::string_view tail) {
  Interpreter& in = Interp();
  in.mci.CloseAll();  // no sound plays on behind the error box
  CloseDisplay();
  SetOutputDefaults();
  std::string location(tail);
  // The file and line are added only once a script name has been set.
  if (!in.ScriptName.empty()) {
    location += "  In script file: " + in.ScriptName + "  At line number: " + std::to_string(in.LineNumber) + ".\r\n";
  }
  if (DebugFileIsOpen()) {
    std::string entry = "\r\n";
    entry += message;
    entry += detail;
    entry += tail;
    entry += "\r\n";
    DebugWrite(entry);
  }
  // Only one leading blank is removed: "  Too many labels." shows as " Too many labels.". The
  // debug entry above keeps the message unchanged.
  std::string text(!message.empty() && message[0] == ' ' ? message.substr(1) : message);
  text += detail;
  text += location;
  platform::ShowMessageBox("Error", text, platform::MessageIcon::kStop);
  // Throwing skips RunScript's restoring code; ScriptAbort unwinds every nested run.
  throw ScriptAbort{};
}

void ScriptErrorLine(std::string_view message) { ScriptError(message, Interp().CurrentLine, "\r\n"); }

int64_t FindLabel(std::string_view name) {
  const Interpreter& in = Interp();
  // Label names are significant to their first 31 characters, as stored.
  name = name.substr(0, kMaxLabelChars);
  // `i-- > labelBase` visits indexes size-1 down to labelBase, so callers' labels are never
  // matched.
  for (size_t i = in.labels.size(); i-- > in.labelBase;) {
    if (in.labels[i].name == name) return in.labels[i].position;
  }
  return -1;
}

bool PushReturn(uint32_t position) {
  Interpreter& in = Interp();
  // The 64 entries are shared by all nested scripts, each of which holds one for its end marker.
  if (in.returnDepth >= kReturnStackEntries) return false;
  in.returnStack[in.returnDepth++] = position;
  return true;
}

// ExecuteRecords has already moved programPosition past TEXTBEGIN, so this reads the record after
// it.
bool NextTextBlockLine(std::string& line, bool& atEnd) {
  Interpreter& in = Interp();
  atEnd = false;
  if (!in.code || in.programPosition >= in.codeEnd) {
    atEnd = true;
    return false;
  }
  const std::vector<uint8_t>& code = *in.code;
  const uint32_t pos = in.programPosition;
  const uint8_t kind = code[pos + 2];
  // A command record found here is not consumed, so execution resumes on it.
  if (kind != kTextLineRecord && kind != kTextEndRecord) {
    atEnd = true;  // the block was cut short by the end of its script
    return false;
  }
  line.assign(reinterpret_cast<const char*>(code.data() + pos + 3));
  // LineNumber follows the text lines, so an error raised while reading the block names the text
  // line.
  in.LineNumber = code[pos] | (code[pos + 1] << 8);
  in.programPosition = pos + 3 + static_cast<uint32_t>(line.size()) + 1;
  return kind == kTextLineRecord;
}

void Housekeeping() {
  PumpWindowMessages();
  ZanthSoundService();
  Interp().mci.Service();
}

bool RunScript(std::string& name, const char* startLabel) {
  Interpreter& in = Interp();
  // The indentation is added before the open and taken back on failure, keeping the trace's
  // indentation balanced.
  in.DebugIndent += "  ";
  if (!HasExtension(name)) name += ".zs";
  BufferedFile* file = FileOpenRead(kFileBufferBytes, name);
  if (!file) {
    in.DebugIndent.resize(in.DebugIndent.size() - 2);
    return false;
  }
  in.ScriptName = name;
  const size_t callerLabelBase = in.labelBase;
  const uint32_t callerCodeEnd = in.codeEnd;
  const uint32_t callerPosition = in.programPosition;
  const int callerDepth = in.returnDepth;
  const int callerReturnBase = in.returnBase;
  const std::vector<uint8_t>* callerCode = in.code;
  // labelBase is set before compiling, so the new labels land above the caller's and FindLabel
  // sees only them.
  in.labelBase = in.labels.size();

  // The code buffer is local; in.code points at it only until it is restored below.
  std::vector<uint8_t> code;
  CompileScript(file, code);
  FileClose(file);
  if (code.size() > UINT32_MAX) ScriptError("  Script file too large:\r\n    ", name, "\r\n");

  // Every run occupies one return entry with its end marker, so a RETURN
  // without a GOSUB ends the script.
  in.returnBase = in.returnDepth;
  // The marker is code.size(): a RETURN with no GOSUB pops it, moves the position to codeEnd, and
  // ExecuteRecords ends.
  if (!PushReturn(static_cast<uint32_t>(code.size()))) ScriptError("  Too many GOSUBs.");
  in.code = &code;
  in.codeEnd = static_cast<uint32_t>(code.size());
  in.programPosition = 0;

  ExecuteRecords(startLabel);

  // The script's labels are dropped before labelBase reverts, so the caller's search range is
  // unchanged.
  in.labels.resize(in.labelBase);
  in.labelBase = callerLabelBase;
  in.returnDepth = callerDepth;
  in.returnBase = callerReturnBase;
  in.code = callerCode;
  in.programPosition = callerPosition;
  if (DebugFileIsOpen()) DebugWrite("\r\n");
  in.DebugIndent.resize(in.DebugIndent.size() >= 2 ? in.DebugIndent.size() - 2 : 0);
  in.codeEnd = callerCodeEnd;
  return true;
}

}  // namespace zanth
