/*
 * Builds ConfineOptions from ZANTH_CONFINE and the leading switches, then starts the title view's
 * confined mode and records which programs EXECUTE may start. ConfineTitle resolves each
 * --allow-execute word to a real path and keeps the device and inode of the regular files in a
 * list that OpenAllowedProgram reads; EndTitleConfinement clears it. TakeConfineSwitches must run
 * on the command line before the script's name is taken, and OpenAllowedProgram matches only what
 * the last successful ConfineTitle recorded.
 */
#include "player/title_confinement.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "player/file_paths.h"
#include "player/interpreter.h"
#include "player/title_overlay_folder.h"
#include "player/title_view.h"

namespace zanth {
namespace {

// An allowed program, as the file it was at the start.
struct ProgramFile {
  // Device and inode identify the file itself, not a name, so renaming or relinking names later
  // changes nothing that matches.
  uint64_t device = 0;
  uint64_t inode = 0;
};

std::vector<ProgramFile>& AllowedPrograms() {
  static std::vector<ProgramFile> programs;
  return programs;
}

// Null unless a test sets it; RunAllowedProgramHook calls it only when set.
void (*gAllowedProgramHook)() = nullptr;

bool HasFolderPart(std::string_view name) {
  // Example: "bin/game" and "C:game" have a folder part; "game" does not.
  return name.find_first_of("/\\") != std::string_view::npos || (name.size() >= 2 && name[1] == ':');
}

// The program a --allow-execute word names, found as EXECUTE finds programs:
// with a folder as it stands, else in the current folder and then on PATH.
std::string ProgramOfWord(const std::string& word) {
  const std::string local = FullPath(word);
  if (platform::IsExecutableFile(local)) return platform::RealPath(local);
  if (!HasFolderPart(word)) {
    const std::string onPath = platform::FindProgramOnPath(word);
    if (!onPath.empty()) return platform::RealPath(onPath);
  }
  // A word found nowhere gives "", which ConfineTitle drops.
  return {};
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

uint64_t ParseByteCount(const std::string& text, uint64_t fallback) {
  // strtoull would accept leading blanks and a sign, so the first character must be a digit: "-1"
  // and " 5" give fallback.
  if (text.empty() || text[0] < '0' || text[0] > '9') return fallback;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0) return fallback;
  uint64_t scale = 1;
  // At most one suffix letter, with nothing after it: "12K" gives 12288, while "12KB" gives
  // fallback.
  if (*end) {
    switch (*end) {
      case 'k': case 'K': scale = uint64_t{1} << 10; break;
      case 'm': case 'M': scale = uint64_t{1} << 20; break;
      case 'g': case 'G': scale = uint64_t{1} << 30; break;
      default: return fallback;
    }
    if (end[1] != '\0') return fallback;
  }
  // Checked before multiplying, so a size past 64 bits gives fallback rather than a wrapped count.
  if (value > UINT64_MAX / scale) return fallback;
  return value * scale;
}

ConfineOptions TakeConfineSwitches(std::vector<const char*>& words) {
  ConfineOptions options;
  const char* env = std::getenv("ZANTH_CONFINE");
  options.confine = env && std::strcmp(env, "1") == 0;
  // The scan starts after words[0] and stops at the first word that is not a switch, so the
  // script's name and everything after it stay for the script.
  size_t i = 1;
  while (i < words.size()) {
    const std::string_view word = words[i];
    if (word == "--confine") {
      options.confine = true;
    } else if (word == "--trust") {
      options.confine = false;
    } else if (word == "--allow-execute" && i + 1 < words.size()) {
      options.allowedPrograms.emplace_back(words[i + 1]);
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (word.substr(0, 16) == "--allow-execute=" && word.size() > 16) {
      options.allowedPrograms.emplace_back(word.substr(16));
    } else {
      break;
    }
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return options;
}

std::string TitleFolderOf(const std::string& scriptName) {
  if (scriptName.size() >= 2 && scriptName[1] == ':') {
    // Clearing bit 0x20 upper-cases an ASCII letter: "c:\\game" looks up ZANTH_DRIVE_C.
    const char letter = static_cast<char>(scriptName[0] & ~0x20);
    const std::string variable = std::string("ZANTH_DRIVE_") + letter;
    const char* root = std::getenv(variable.c_str());
    if (letter >= 'A' && letter <= 'Z' && root && *root) return WithoutTrailingSlash(FullPath(root));
  }
  if (scriptName.empty()) return WithoutTrailingSlash(FullPath(""));
  const std::string script = FullPath(scriptName);
  const size_t slash = script.rfind('/');
  // A script directly in "/" has its slash at 0 and keeps "/" as its folder.
  return slash == 0 ? "/" : script.substr(0, slash);
}

bool ConfineTitle(const ConfineOptions& options, const std::string& scriptName, std::string& error) {
  // Ending first drops any earlier mode and allowed list, so a failure below leaves the player
  // unconfined with no allowed programs.
  EndTitleConfinement();
  platform::ConfinementSettings settings;
  settings.titleFolder = TitleFolderOf(scriptName);
  const std::string titles = TitlesFolder();
  if (titles.empty()) {
    error = "  The title cannot be confined: neither XDG_DATA_HOME nor HOME names a folder for its files.\r\n";
    return false;
  }
  settings.overlayFolder = titles + "/" + TitleKey(settings.titleFolder);
  const char* limit = std::getenv("ZANTH_TITLE_LIMIT");
  settings.limitBytes = ParseByteCount(limit ? limit : "", platform::kDefaultOverlayLimitBytes);
  std::vector<ProgramFile> allowed;
  for (const std::string& word : options.allowedPrograms) {
    const std::string program = ProgramOfWord(word);
    const std::optional<platform::FileStatus> st = program.empty() ? std::nullopt : platform::StatusOf(program);
    // Words that resolve to nothing, or to something other than a regular file, are dropped
    // without an error.
    if (st && st->kind == platform::FileKind::kFile) allowed.push_back({st->device, st->inode});
  }
  if (!Interp().view.Confine(settings)) {
    error = "  The title cannot be confined: its folder cannot be made:\r\n    " + settings.overlayFolder + "\r\n";
    return false;
  }
  // The list is replaced only once the view is confined.
  AllowedPrograms() = std::move(allowed);
  return true;
}

void EndTitleConfinement() {
  Interp().view.End();
  AllowedPrograms().clear();
}

platform::FileDescriptor OpenAllowedProgram(const std::string& program) {
  // O_PATH: a program may be executable without being readable, and the
  // open neither blocks nor reads.
  platform::FileDescriptor fd = platform::OpenFile(program, O_PATH);
  if (!fd) return fd;
  const std::optional<platform::FileStatus> st = platform::StatusOfOpenFile(fd.get());
  if (st && st->kind == platform::FileKind::kFile) {
    for (const ProgramFile& allowed : AllowedPrograms())
      if (allowed.device == st->device && allowed.inode == st->inode) return fd;
  }
  fd.reset();
  // A rejected program leaves errno EACCES, as a denied open would.
  errno = EACCES;
  return fd;
}

void SetAllowedProgramHookForTesting(void (*hook)()) { gAllowedProgramHook = hook; }

void RunAllowedProgramHook() {
  if (gAllowedProgramHook) gAllowedProgramHook();
}

}  // namespace zanth
