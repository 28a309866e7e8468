// EXECUTE: starts another program and goes on without waiting for it.
//
// The command line is split into words (see command_words.h) and the program
// is started directly, never through a shell: text that a script puts into
// the line can only become arguments of the named program. The result keeps
// its old meaning: above 31 the program was started (33), below it the
// reason it was not: 0 out of resources, 2 file not found, 3 path not found,
// 5 access denied, 11 not a program. A confined title may start only the
// programs named by --allow-execute; any other gives 5.

#include <cerrno>
#include <string>
#include <vector>

#include "display/window.h"
#include "platform/process.h"
#include "player/command_words.h"
#include "player/commands/commands.h"
#include "player/file_paths.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/text.h"
#include "player/title_confinement.h"
#include "player/title_view.h"

namespace zanth {
namespace {

constexpr int32_t kStarted = 33;
constexpr int32_t kOutOfResources = 0;
constexpr int32_t kFileNotFound = 2;
constexpr int32_t kPathNotFound = 3;
constexpr int32_t kAccessDenied = 5;
constexpr int32_t kBadFormat = 11;

bool HasFolderPart(std::string_view name) {
  return name.find_first_of("/\\") != std::string_view::npos ||
         (name.size() >= 2 && name[1] == ':');
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (UpperChar(text[text.size() - tail.size() + i]) != UpperChar(tail[i])) return false;
  return true;
}

// Finds the program as the old system did: a name with a folder is taken as
// it stands; a bare name is looked for in the current folder and then along
// PATH. Programs here carry no ".exe", so a name ending in ".exe" or ".com"
// that is not found is tried again without it. "" when nothing is found.
std::string FindProgram(const std::string& word) {
  std::vector<std::string> candidates{word};
  if (EndsWithIgnoringCase(word, ".exe") || EndsWithIgnoringCase(word, ".com"))
    candidates.push_back(word.substr(0, word.size() - 4));
  for (const std::string& candidate : candidates) {
    const std::string local = Interp().view.Confined()
                                  ? Interp().view.ResolvePath(FullPath(candidate), PathUse::kRead)
                                  : FullPath(candidate);
    if (!local.empty() && platform::IsExecutableFile(local)) return local;
    if (!HasFolderPart(candidate)) {
      std::string onPath = platform::FindProgramOnPath(candidate);
      if (!onPath.empty()) return onPath;
    }
  }
  return {};
}

int32_t ResultOfFailure(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM: return kAccessDenied;
    case ENOMEM:
    case EAGAIN: return kOutOfResources;
    default: return kBadFormat;
  }
}

// A confined title starts only the programs it was allowed: the file opened
// and checked is the one started, in a folder of the title. 0 or an errno.
int StartAllowedProgram(const std::vector<std::string>& words) {
  const platform::FileDescriptor fd = OpenAllowedProgram(words[0]);
  if (!fd) return EACCES;
  RunAllowedProgramHook();
  platform::StartSettings settings;
  settings.programFd = fd.get();
  settings.folder = Interp().view.ProgramFolder();
  return platform::StartProgram(words, settings);
}

int32_t Execute(const std::string& commandLine) {
  std::vector<std::string> words = SplitCommandWords(commandLine);
  if (words.empty() || words[0].empty()) return kFileNotFound;
  const std::string program = FindProgram(words[0]);
  if (program.empty()) {
    if (!HasFolderPart(words[0])) return kFileNotFound;
    const std::string full = FullPath(words[0]);
    return IsFolder(full.substr(0, full.rfind('/') + 1)) ? kFileNotFound : kPathNotFound;
  }
  words[0] = program;
  const int error = Interp().view.Confined() ? StartAllowedProgram(words) : platform::StartProgram(words);
  return error == 0 ? kStarted : ResultOfFailure(error);
}

}  // namespace

void Cmd_EXECUTE() {
  const std::string variable = NeedVariable();
  const std::string commandLine = NeedNonEmptyParameter();
  const int32_t result = Execute(commandLine);
  StoreNumber(variable, result);
  SetOutputDefaults();
}

}  // namespace zanth
