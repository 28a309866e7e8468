// FILEFIND, FILEFINDNEXT, FILEGETATTRIB, FILESETATTRIB and FILETEMP: looking
// for files, their attributes and names for new files.

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/process.h"
#include "player/commands/commands.h"
#include "player/file_paths.h"
#include "player/file_search.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/text.h"
#include "player/title_view.h"
#include "player/variables.h"

namespace zanth {
namespace {

void StoreFound(const std::string& variable, bool found, const FoundFile& file) {
  SetVariable(variable, found ? file.path : std::string());
}

}  // namespace

void Cmd_FILEFIND() {
  const std::string variable = NeedVariable();
  std::string pattern = NeedNonEmptyParameter();
  Trim(pattern);
  PathPieces pieces = PiecesOfPath(pattern.empty() ? "*.*" : pattern);
  if (pieces.name.empty() && pieces.extension.empty()) pieces.name = "*.*";
  FoundFile file;
  const bool found = BeginFileSearch(pieces.directory + pieces.name + pieces.extension) && NextFoundFile(file);
  StoreFound(variable, found, file);
}

void Cmd_FILEFINDNEXT() {
  const std::string variable = NeedVariable();
  FoundFile file;
  const bool found = NextFoundFile(file);
  StoreFound(variable, found, file);
}

void Cmd_FILEGETATTRIB() {
  const std::string variable = NeedVariable();
  const std::string name = NeedNonEmptyParameter();
  FoundFile file;
  const bool found = BeginFileSearch(FullPath(name)) && NextFoundFile(file);
  EndFileSearch();
  StoreNumber(variable, found ? static_cast<int32_t>(file.attributes) : 0);
}

// Only the read-only bit has a meaning here: it takes away every write
// permission, and clearing it gives the owner write permission back. Hidden
// (a leading dot), directory and archive follow from the file itself.
void Cmd_FILESETATTRIB() {
  const std::string name = NeedNonEmptyParameter();
  const int32_t attributes = NeedNumber();
  const std::string path = FullPath(name);
  const std::optional<platform::FileStatus> st = StatPath(path);
  if (!st) return;
  uint32_t mode = st->permissions;
  if (attributes & kAttribReadOnly) {
    mode &= ~platform::kWritePermissions;
  } else {
    mode |= platform::kOwnerWritePermission;
  }
  if (mode == st->permissions) return;
  if (Interp().view.Confined()) {
    Interp().view.Files().SetMode(path, mode);
  } else {
    platform::SetPermissions(path, mode);
  }
}

// The name is the folder of the path, the first three characters of its name
// and four hexadecimal digits with ".tmp"; the digits run on from call to
// call, so two calls never give the same name even when the first name has
// not been used yet.
void Cmd_FILETEMP() {
  const std::string variable = NeedVariable();
  const std::string path = NeedNonEmptyParameter();
  bool namesFolder = false;
  const PathPieces pieces = PiecesOfPath(path, &namesFolder);
  const std::string prefix = pieces.directory + (namesFolder ? std::string() : pieces.name.substr(0, 3));

  static uint32_t counter = static_cast<uint32_t>(platform::ProcessId()) * 2654435761u;
  std::string name;
  for (uint32_t tries = 0; tries < 0x10000; ++tries) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%04X.tmp", static_cast<unsigned>(++counter & 0xFFFF));
    std::string candidate = prefix + suffix;
    if (!PathExists(FullPath(candidate))) {
      name = std::move(candidate);
      break;
    }
  }
  SetVariable(variable, name);
}

}  // namespace zanth
