// The SYSTEM commands (facts about the machine and the run, two output
// choices), the environment commands and MCISENDSTRING.

#include <cstdlib>
#include <map>
#include <optional>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "decoder/clock.h"
#include "decoder/zanth.h"
#include "display/key_queue.h"
#include "display/surface.h"
#include "display/window.h"
#include "platform/host_info.h"
#include "platform/time.h"
#include "player/commands/commands.h"
#include "player/file_paths.h"
#include "player/interpreter.h"
#include "player/mci/interpreter.h"
#include "player/params.h"
#include "player/system_choices.h"
#include "player/text.h"
#include "player/title_view.h"
#include "player/variables.h"

extern char** environ;

namespace zanth {
namespace {

// The version the player reports: an NT-family system, as the Windows-NT
// flag of the interpreter says.
constexpr int32_t kReportedOsMajor = 10;
constexpr int32_t kReportedOsMinor = 0;

constexpr size_t kDateTimeBytes = 768;
constexpr size_t kMciAnswerBytes = 511;  // the answer buffer holds 512 bytes with its terminator

bool& DirectSoundFlag() {
  static bool chosen = false;
  return chosen;
}

int32_t ClampToInt32(uint64_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value); }

// The environment entry whose name equals `name` without regard to case
// (the old system's environment ignored case); null when there is none.
const char* FindEnvironmentIgnoringCase(const std::string& name) {
  if (const char* exact = std::getenv(name.c_str())) return exact;
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (!equals || static_cast<size_t>(equals - *entry) != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = UpperChar((*entry)[i]) == name[i];
    if (same) return equals + 1;
  }
  return nullptr;
}

// A confined title's ENVSET changes, by upper-cased name (no value: removed).
// They stay in the player's own view of the environment: the process's
// environment, which the player's own settings (ZANTH_*, SDL_*) and the
// programs it starts read, never changes.
std::map<std::string, std::optional<std::string>>& ConfinedEnvironment() {
  static std::map<std::string, std::optional<std::string>> changes;
  return changes;
}

}  // namespace

void ForgetConfinedEnvironment() { ConfinedEnvironment().clear(); }

bool DirectSoundChosen() { return DirectSoundFlag(); }
void ChooseDirectSound() { DirectSoundFlag() = true; }

void Cmd_SYSTEMCOMMANDLINE() {
  const std::string variable = NeedVariable();
  std::string rest = Interp().commandLineRest;
  Trim(rest);
  SetVariable(variable, rest);
}

void Cmd_SYSTEMCURRENTSCRIPT() {
  const std::string variable = NeedVariable();
  SetVariable(variable, FullPath(Interp().ScriptName));
}

void Cmd_SYSTEMCURRENTEXE() {
  const std::string variable = NeedVariable();
  SetVariable(variable, platform::ExecutablePath());
}

void Cmd_SYSTEMPLATFORM() { SetVariable(NeedVariable(), "Win32"); }
void Cmd_SYSTEMOSMAJOR() { StoreNumber(NeedVariable(), kReportedOsMajor); }
void Cmd_SYSTEMOSMINOR() { StoreNumber(NeedVariable(), kReportedOsMinor); }

// Memory of 2 GB and more is reported as 2147483647, as the old system did
// for programs that could not address more.
void Cmd_SYSTEMMEMORY() { StoreNumber(NeedVariable(), ClampToInt32(platform::AvailablePhysicalMemory())); }

void Cmd_SYSTEMCOLORS() {
  const std::string variable = NeedVariable();
  int bits = platform::DesktopBitsPerPixel();
  if (bits > 24) bits = 24;
  if (bits < 1) bits = 1;
  StoreNumber(variable, static_cast<int32_t>(1u << bits));
}

void Cmd_SYSTEMTIMER() { StoreNumber(NeedVariable(), static_cast<int32_t>(ZanthMilliseconds())); }

void Cmd_SYSTEMDATETIME() {
  const std::string variable = NeedVariable();
  std::string format = NeedParameter();
  for (char& c : format)
    if (c == '^') c = '%';
  std::string result;
  if (!format.empty()) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[kDateTimeBytes];
    // An unknown code is copied as it stands; a result that does not fit gives "".
    const size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    result.assign(buffer, n);
  }
  SetVariable(variable, result);
}

// The result is not reported: a mode that cannot be set leaves the desktop as it is.
void Cmd_SYSTEMDISPLAYRESOLUTION() { (void)SetDisplayResolution(static_cast<uint32_t>(NeedNumber())); }

void Cmd_SYSTEMUSEDIRECTSOUND() {
  (void)ZanthSoundViaDirectSound(nullptr);
  ChooseDirectSound();
}

void Cmd_SYSTEMUSEMMX() {
  const std::string variable = NeedVariable();
  const int32_t mode = NeedNumber();
  const uint32_t inUse = ZanthMMXMode(static_cast<uint32_t>(mode));
  StoreNumber(variable, inUse ? 1 : 0);
}

void Cmd_ENVGET() {
  const std::string variable = NeedVariable();
  std::string name = NeedNonEmptyParameter();
  UpperCase(name);
  if (Interp().view.Confined()) {
    const auto changed = ConfinedEnvironment().find(name);
    if (changed != ConfinedEnvironment().end()) {
      SetVariable(variable, changed->second.value_or(""));
      return;
    }
  }
  const char* value = FindEnvironmentIgnoringCase(name);
  SetVariable(variable, value ? value : "");
}

void Cmd_ENVSET() {
  std::string name = NeedParameter();
  const std::string value = NeedParameter();
  UpperCase(name);
  // A name the environment cannot hold (empty, or with "=") is ignored, as
  // the system ignored it.
  if (name.empty() || name.find('=') != std::string::npos) return;
  if (Interp().view.Confined()) {
    ConfinedEnvironment()[name] = value.empty() ? std::nullopt : std::optional<std::string>(value);
    return;
  }
  // Entries that differ from the name only in case are the same variable.
  std::vector<std::string> sameNames;
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (!equals || static_cast<size_t>(equals - *entry) != name.size()) continue;
    std::string candidate(*entry, name.size());
    std::string upper = candidate;
    UpperCase(upper);
    if (upper == name) sameNames.push_back(std::move(candidate));
  }
  for (const std::string& other : sameNames) unsetenv(other.c_str());
  if (!value.empty()) setenv(name.c_str(), value.c_str(), 1);
}

// The command string goes to our own multimedia command interpreter
// (player/mci/interpreter.h). "play ... wait" keeps the window alive while it
// waits; the window's close box (its key stays queued for the script's next
// input) or the window going away ends the wait and stops the device.
void Cmd_MCISENDSTRING() {
  const std::string variable = NeedVariable();
  const std::string command = NeedParameter();
  const bool hadWindow = DisplayWindowExists();
  std::string answer = Interp().mci.SendString(command, [hadWindow] {
    Housekeeping();
    platform::SleepMs(2);
    if (!hadWindow) return true;
    return DisplayWindowExists() && !KeyQueueHolds(kKeyCloseBox);
  });
  if (answer.size() > kMciAnswerBytes) answer.resize(kMciAnswerBytes);
  SetVariable(variable, answer);
}

}  // namespace zanth
