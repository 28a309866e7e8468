#pragma once
// Confinement of a title's script (ZanthScr --confine): the switches that ask
// for it, the start of the file view's confined mode for the title, and the
// programs EXECUTE may still start.
//
//   ZanthScr [--confine | --trust] [--allow-execute PROGRAM]... script [arguments]
//
// The switches stand before the script's name and are taken out of the
// command line, so SYSTEMCOMMANDLINE never sees them. ZANTH_CONFINE=1 asks
// for confinement too; --trust (the ordinary mode, for titles one trusts)
// overrides it, and of --confine and --trust the last one counts.
// ZANTH_TITLE_LIMIT sets the overlay's cap in bytes (a number with an
// optional K, M or G); 1 GiB when it is not set or not a number.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_descriptor.h"

namespace zanth {

struct ConfineOptions {
  bool confine = false;
  std::vector<std::string> allowedPrograms;  // as given after --allow-execute
};

// Takes the leading confinement switches out of `words` (words[0], the
// program's name, stays). `options.confine` starts from ZANTH_CONFINE.
ConfineOptions TakeConfineSwitches(std::vector<const char*>& words);

// The folder of the title whose script is `scriptName` (as given on the
// command line; "" for autoexec.zs in the current folder): the script's
// folder, or the folder of its drive letter when that letter is mapped by
// ZANTH_DRIVE_X. An absolute native path.
std::string TitleFolderOf(const std::string& scriptName);

// Starts confined mode for the title of `scriptName`, with its overlay under
// TitlesFolder() (player/title_overlay_folder.h). False, with a message for
// the user in `error`, when the overlay folder cannot be made; the script
// must not run then.
bool ConfineTitle(const ConfineOptions& options, const std::string& scriptName, std::string& error);

// Ends confined mode and forgets the allowed programs.
void EndTitleConfinement();

// Opens the program at the native path `program` for EXECUTE to start
// (platform::StartSettings::programFd) when it is one of the --allow-execute
// programs: the file is opened once, and the open file's device and inode
// are compared with those the allowed programs had at the start, so the file
// checked is the file started, whatever another process does to the names.
// None when it is not allowed or cannot be opened. Valid only while confined.
platform::FileDescriptor OpenAllowedProgram(const std::string& program);

// A test's hook, called between the check of an allowed program and its start
// (null: none).
void SetAllowedProgramHookForTesting(void (*hook)());
void RunAllowedProgramHook();

// Parses ZANTH_TITLE_LIMIT's form; `fallback` when the text is no size.
uint64_t ParseByteCount(const std::string& text, uint64_t fallback);

}  // namespace zanth
