// The DIR commands: current folder, change, test, make and remove.

#include <string>
#include <vector>

#include "platform/files.h"
#include "player/commands/commands.h"
#include "player/file_paths.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/text.h"
#include "player/title_view.h"
#include "player/variables.h"

namespace zanth {
namespace {

// Blanks around the parameter are removed before it is made full. DIRCHANGE and DIREXISTS use
// this, while DIRMAKE and DIRREMOVE pass the parameter untrimmed.
std::string TrimmedFullPath(std::string path) {
  Trim(path);
  return FullPath(path);
}

}  // namespace

void Cmd_DIRCURRENT() {
  const std::string variable = NeedVariable();
  // The current folder is taken as the full form of an empty path.
  SetVariable(variable, FullPath(""));
}

void Cmd_DIRCHANGE() {
  const std::string variable = NeedVariable();
  const std::string path = TrimmedFullPath(NeedNonEmptyParameter());
  // A confined title changes folder within its view. Otherwise the process's own folder is
  // changed.
  const bool changed = Interp().view.Confined() ? Interp().view.ChangeFolder(path) : platform::ChangeFolder(path);
  StoreNumber(variable, changed ? 1 : 0);
}

// A folder counts when the player could change to it.
void Cmd_DIREXISTS() {
  const std::string variable = NeedVariable();
  const std::string path = TrimmedFullPath(NeedNonEmptyParameter());
  // The folder test uses the script's path, while the permission test uses the native path, which
  // is the one resolved through the view when the title is confined.
  const std::string native = Interp().view.Confined() ? Interp().view.ResolvePath(path, PathUse::kRead) : path;
  // Execute permission on a folder is what allows entering it, so a folder that exists but cannot
  // be entered stores 0.
  StoreNumber(variable, IsFolder(path) && platform::MayExecute(native) ? 1 : 0);
}

void Cmd_DIRMAKE() {
  const std::string variable = NeedVariable();
  const std::string path = FullPath(NeedNonEmptyParameter());
  // A confined title makes the folder through its view's files. Either way 1 means made and 0
  // means not.
  const bool made = Interp().view.Confined() ? Interp().view.Files().MakeFolder(path) : platform::MakeFolder(path);
  StoreNumber(variable, made ? 1 : 0);
}

void Cmd_DIRREMOVE() {
  const std::string variable = NeedVariable();
  const std::string path = FullPath(NeedNonEmptyParameter());
  TitleView& view = Interp().view;
  // Same choice as DIRMAKE, with the title view held by reference to avoid looking it up twice.
  const bool removed = view.Confined() ? view.Files().RemoveFolder(path) : platform::RemoveFolder(path);
  StoreNumber(variable, removed ? 1 : 0);
}

}  // namespace zanth
