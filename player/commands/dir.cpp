// The DIR commands: current folder, change, test, make and remove.

#include <string>
#include <vector>

#include "platform/file_view.h"
#include "platform/files.h"
#include "player/commands/commands.h"
#include "player/file_paths.h"
#include "player/params.h"
#include "player/text.h"
#include "player/variables.h"

namespace zanth {
namespace {

std::string TrimmedFullPath(std::string path) {
  Trim(path);
  return FullPath(path);
}

}  // namespace

void Cmd_DIRCURRENT() {
  const std::string variable = NeedVariable();
  SetVariable(variable, FullPath(""));
}

void Cmd_DIRCHANGE() {
  const std::string variable = NeedVariable();
  const std::string path = TrimmedFullPath(NeedNonEmptyParameter());
  const bool changed = platform::Confined() ? platform::ViewChangeFolder(path) : platform::ChangeFolder(path);
  StoreNumber(variable, changed ? 1 : 0);
}

// A folder counts when the player could change to it.
void Cmd_DIREXISTS() {
  const std::string variable = NeedVariable();
  const std::string path = TrimmedFullPath(NeedNonEmptyParameter());
  const std::string native = platform::Confined() ? platform::ResolvePath(path, platform::PathUse::kRead) : path;
  StoreNumber(variable, IsFolder(path) && platform::MayExecute(native) ? 1 : 0);
}

void Cmd_DIRMAKE() {
  const std::string variable = NeedVariable();
  const std::string path = FullPath(NeedNonEmptyParameter());
  const bool made = platform::Confined() ? platform::ViewMakeFolder(path) : platform::MakeFolder(path);
  StoreNumber(variable, made ? 1 : 0);
}

void Cmd_DIRREMOVE() {
  const std::string variable = NeedVariable();
  const std::string path = FullPath(NeedNonEmptyParameter());
  const bool removed = platform::Confined() ? platform::ViewRemoveFolder(path) : platform::RemoveFolder(path);
  StoreNumber(variable, removed ? 1 : 0);
}

}  // namespace zanth
