// FILECOPY, FILERENAME and FILEDELETE: whole-file operations on one name or
// on every file that a wildcard pattern matches.

#include <cerrno>
#include <string>
#include <vector>

#include "platform/file_copy.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "player/commands/commands.h"
#include "player/file_paths.h"
#include "player/file_search.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/title_view.h"
#include "player/wildcard.h"

namespace zanth {
namespace {

enum class FileOperation { kCopy, kRename, kDelete };

// An existing folder stands for every file in it.
std::string AsPattern(std::string_view name) {
  std::string full = FullPath(name);
  if (IsFolder(full)) {
    if (full.back() != '/') full += '/';
    full += "*.*";
  }
  return full;
}

// The old system refused to delete a read-only file; so do we.
bool DeleteOne(const std::string& path) {
  if (Interp().view.Confined()) return Interp().view.Files().Delete(path);
  const std::optional<platform::FileStatus> st = platform::LinkStatusOf(path);
  if (!st || st->kind == platform::FileKind::kFolder) return false;
  if (st->kind != platform::FileKind::kLink && (st->permissions & platform::kWritePermissions) == 0) return false;
  return platform::RemoveFile(path);
}

// Renames without replacing an existing target; a file is moved to another
// file system by copying it and deleting the original.
bool RenameOne(const std::string& source, const std::string& target) {
  if (Interp().view.Confined()) return Interp().view.Files().Rename(source, target);
  if (platform::RenameWithoutReplacing(source, target)) return true;
  if (errno == EINVAL || errno == ENOSYS) {
    // The file system cannot refuse to replace on its own.
    if (PathExists(target)) return false;
    if (platform::Rename(source, target)) return true;
  }
  if (errno != EXDEV || IsFolder(source) || PathExists(target)) return false;
  if (!platform::CopyFileContents(source, target)) return false;
  if (platform::RemoveFile(source)) return true;
  platform::RemoveFile(target);
  return false;
}

bool CopyOne(const std::string& source, const std::string& target) {
  if (platform::EqualsIgnoringCase(source, target)) return false;
  if (Interp().view.Confined()) return Interp().view.Files().Copy(source, target);
  return platform::CopyFileContents(source, target);
}

bool Apply(FileOperation op, const std::string& source, const std::string& targetPattern) {
  if (op == FileOperation::kDelete) return DeleteOne(source);
  const PathPieces pattern = SplitPath(targetPattern);
  const std::string sourceName = source.substr(source.rfind('/') + 1);
  const std::string target =
      FullPath(pattern.directory + WildcardTarget(pattern.name + pattern.extension, sourceName));
  return op == FileOperation::kCopy ? CopyOne(source, target) : RenameOne(source, target);
}

bool RunOperation(FileOperation op, std::string_view sourceName, std::string_view targetName) {
  const std::string source = AsPattern(sourceName);
  const std::string target = AsPattern(targetName.empty() ? std::string_view("*.*") : targetName);
  if (!HasWildcards(source)) return Apply(op, source, target);

  // All matches are taken before the first operation, so that files which
  // the operation creates in the same folder are never matched themselves.
  // Folders (among them "." and "..") are left alone.
  std::vector<std::string> files;
  if (BeginFileSearch(source)) {
    FoundFile found;
    while (NextFoundFile(found))
      if ((found.attributes & kAttribDirectory) == 0) files.push_back(found.path);
  }
  for (const std::string& file : files)
    if (!Apply(op, file, target)) return false;
  return true;
}

}  // namespace

void Cmd_FILECOPY() {
  const std::string variable = NeedVariable();
  const std::string source = NeedNonEmptyParameter();
  const std::string target = NeedNonEmptyParameter();
  StoreNumber(variable, RunOperation(FileOperation::kCopy, source, target) ? 1 : 0);
}

void Cmd_FILERENAME() {
  const std::string variable = NeedVariable();
  const std::string source = NeedNonEmptyParameter();
  const std::string target = NeedNonEmptyParameter();
  StoreNumber(variable, RunOperation(FileOperation::kRename, source, target) ? 1 : 0);
}

void Cmd_FILEDELETE() {
  const std::string variable = NeedVariable();
  const std::string pattern = NeedNonEmptyParameter();
  StoreNumber(variable, RunOperation(FileOperation::kDelete, pattern, "") ? 1 : 0);
}

}  // namespace zanth
