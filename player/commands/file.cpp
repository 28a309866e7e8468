// The FILE commands on open files: open, create, append, read a line, write
// a line, end test, size, close, existence test and the list of open files.

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "display/window.h"
#include "player/commands/commands.h"
#include "player/debug_file.h"
#include "player/file_layer.h"
#include "player/file_search.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/print_file.h"
#include "player/script_files.h"
#include "player/text.h"
#include "player/variables.h"

namespace zanth {
namespace {

constexpr const char* kBadFile = "  Bad file parameter:\r\n    ";

// A line of FILEREAD holds at most this many bytes; the rest of a longer line
// is read by the next FILEREAD.
constexpr size_t kMaxLineBytes = 254;

// The records that script commands opened, by slot. A slot counts only while
// the layer still holds the same record there.
std::array<BufferedFile*, kFileSlotCount>& ScriptFiles() {
  static std::array<BufferedFile*, kFileSlotCount> files{};
  return files;
}

BufferedFile* NeedFile(int32_t number) {
  BufferedFile* file = ScriptFileFromNumber(number);
  if (!file) ScriptErrorLine(kBadFile);
  return file;
}

void StoreOpened(const std::string& variable, BufferedFile* file) {
  StoreNumber(variable, file ? RegisterScriptFile(file) : 0);
}

}  // namespace

int32_t RegisterScriptFile(BufferedFile* file) {
  const int slot = FileSlotOf(file);
  ScriptFiles()[slot] = file;
  return kFileHandleBase + slot;
}

BufferedFile* ScriptFileFromNumber(int32_t number) {
  if (number < kFileHandleBase || number >= kFileHandleBase + kFileSlotCount) return nullptr;
  const int slot = number - kFileHandleBase;
  BufferedFile* file = FileInSlot(slot);
  if (!file || file != ScriptFiles()[slot]) return nullptr;
  return file;
}

void CloseScriptFile(int32_t number) {
  BufferedFile* file = ScriptFileFromNumber(number);
  if (!file) return;
  ScriptFiles()[FileSlotOf(file)] = nullptr;
  FileClose(file);
}

void ResetFileCommandState() {
  ScriptFiles().fill(nullptr);
  EndFileSearch();
  ForgetPrintFile();
}

void Cmd_FILEOPEN() {
  const std::string variable = NeedVariable();
  const std::string name = NeedNonEmptyParameter();
  StoreOpened(variable, FileOpenRead(kFileBufferBytes, name));
}

void Cmd_FILECREATE() {
  const std::string variable = NeedVariable();
  const std::string name = NeedNonEmptyParameter();
  StoreOpened(variable, FileCreate(kFileBufferBytes, name));
}

void Cmd_FILEAPPEND() {
  const std::string variable = NeedVariable();
  const std::string name = NeedNonEmptyParameter();
  BufferedFile* file = FileOpenReadWrite(kFileBufferBytes, name);
  if (file) {
    FileSeek(file, FileLength(file));
  } else if (errno == ENOENT) {
    // Only a missing file is made: one that exists but cannot be opened
    // (read-only, no room for its copy) keeps its contents.
    file = FileCreate(kFileBufferBytes, name);
  }
  StoreOpened(variable, file);
}

void Cmd_FILEREAD() {
  const std::string variable = NeedVariable();
  BufferedFile* file = NeedFile(NeedNumber());
  const uint64_t size = FileLength(file);
  std::string line;
  while (line.size() < kMaxLineBytes && FileTell(file) < size) {
    const int byte = FileReadByte(file);
    if (byte < 0) break;
    line.push_back(static_cast<char>(byte));
    if (byte == '\n') break;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // A zero byte ends a text: the line is what comes before it.
  line.resize(std::strlen(line.c_str()));
  SetVariable(variable, line);
}

void Cmd_FILEWRITE() {
  BufferedFile* file = NeedFile(NeedNumber());
  std::string text = NeedParameter();
  text += "\r\n";
  FileWriteBytes(file, text.data(), text.size());
}

void Cmd_FILEEOF() {
  const std::string variable = NeedVariable();
  BufferedFile* file = NeedFile(NeedNumber());
  StoreNumber(variable, FileAtEnd(file) ? 1 : 0);
}

void Cmd_FILECLOSE() {
  const std::string variable = NeedVariable();
  const int32_t number = TextToNumber(GetVariable(variable));
  NeedFile(number);
  CloseScriptFile(number);
  SetVariable(variable, "");
}

void Cmd_FILESIZE() {
  const std::string variable = NeedVariable();
  const std::string target = NeedNonEmptyParameter();
  uint64_t length = 0;
  BufferedFile* open = IsNumberText(target) ? ScriptFileFromNumber(TextToNumber(target)) : nullptr;
  if (open) {
    length = std::max(FileTell(open), FileLength(open));
  } else if (BufferedFile* file = FileOpenRead(kFileBufferBytes, target)) {
    length = FileLength(file);
    FileClose(file);
  }
  StoreNumber(variable, static_cast<int32_t>(static_cast<uint32_t>(length)));
}

void Cmd_FILEEXISTS() {
  const std::string variable = NeedVariable();
  const std::string name = NeedNonEmptyParameter();
  BufferedFile* file = FileOpenRead(kFileBufferBytes, name);
  if (file) FileClose(file);
  StoreNumber(variable, file ? 1 : 0);
}

void Cmd_FILELIST() {
  if (!DisplayWindowExists()) ScriptError(kNoWindowYet);
  const bool toDebugFile = DebugFileIsOpen();
  if (toDebugFile) DebugWrite("\r\n");
  for (int slot = 0; slot < kFileSlotCount; ++slot) {
    BufferedFile* file = FileInSlot(slot);
    if (!file) continue;
    const std::string line =
        "Number: " + NumberToText(kFileHandleBase + slot) + "  File: " + FileName(file);
    if (toDebugFile) {
      DebugWrite(line + "\r\n");
      DebugFlush();
    } else {
      WriteTextOutput(line + "\n");
    }
  }
}

}  // namespace zanth
