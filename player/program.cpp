#include "player/program.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/surface.h"
#include "display/window.h"
#include "platform/backend.h"
#include "platform/command_line.h"
#include "platform/message_box.h"
#include "platform/output_settings.h"
#include "platform/program_info.h"
#include "platform/time.h"
#include "player/debug_file.h"
#include "player/file_layer.h"
#include "player/interpreter.h"
#include "player/print_file.h"
#include "player/random.h"
#include "player/script_abort.h"
#include "player/script_files.h"
#include "player/text.h"
#include "player/title_confinement.h"
#include "player/variables.h"

namespace zanth {

void ResetVariableStack();         // commands/var.cpp
void ForgetConfinedEnvironment();  // commands/system.cpp

namespace {

std::string ProductTitle() { return std::string("ZanthScript - V") + platform::ToolSetVersion(); }

std::string UsageTitle() {
  return std::string("ZanthScript V ") + platform::ToolSetVersion() + " - the Zanther script player";
}
constexpr const char* kUsageText = " Syntax:  ZanthScr  <Zanther Script[.zs]>";

void ShowUsageBox() { platform::ShowMessageBox(UsageTitle(), kUsageText); }

void ShowInformationBox() {
  platform::ShowMessageBox(ProductTitle(),
                           "ZanthScript plays Zanther video files and runs ZanthScript (.zs) scripts.\r\n"
                           "Part of the Zanther tool set: ZanthScr, ZanthC, ZanthFR, zthinfo, Audiox, Pictox, QEL2EXE.");
}

// "/#123" (or "-#123", the number possibly negative) names a host window;
// the switch is taken out of the command line. A lone "/#" is dropped too.
bool TakeHostWindowSwitch(const std::string& word, uint32_t& hostWindow) {
  if (word.size() < 2 || (word[0] != '/' && word[0] != '-') || word[1] != '#') return false;
  std::string_view digits(word);
  digits.remove_prefix(2);
  if (digits.empty()) return true;
  size_t i = digits[0] == '-' ? 1 : 0;
  if (i >= digits.size()) return false;
  for (size_t k = i; k < digits.size(); ++k)
    if (digits[k] < '0' || digits[k] > '9') return false;
  hostWindow = static_cast<uint32_t>(TextToNumber(digits));
  return true;
}

void ResetInterpreter() {
  Interpreter& in = Interp();
  in = Interpreter{};
  ResetVariables();
  ResetVariableStack();
  DebugFileClose();
  in.mci.CloseAll();
  CloseAllFiles();
  ResetFileCommandState();
  ResetDisplayState();
  EndTitleConfinement();
  ForgetConfinedEnvironment();
}

// The words of the command line that remain for the script: the
// confinement switches and the host-window switch are taken out.
struct ScriptWords {
  std::vector<const char*> words;
  ConfineOptions confine;
  bool sawSwitch = false;  // a word that is a switch: only the usage is shown
};

ScriptWords ReadCommandLine(int argc, const char* const* argv, Interpreter& in) {
  ScriptWords result;
  // The host-window switch and the check for other switches work on the
  // words as given, so that a path beginning with "/" is never a switch.
  result.words.push_back(argc > 0 ? argv[0] : "ZanthScr");
  // The confinement switches stand before the script's name.
  std::vector<const char*> given(argv, argv + argc);
  if (given.empty()) given.push_back("ZanthScr");
  result.confine = TakeConfineSwitches(given);
  for (size_t i = 1; i < given.size(); ++i) {
    const std::string word(given[i]);
    if (TakeHostWindowSwitch(word, in.HostWindow)) continue;
    if (platform::IsSwitchWord(word)) result.sawSwitch = true;
    result.words.push_back(given[i]);
  }
  return result;
}

// Runs the script the command line names first (autoexec.zs when it names
// none), the rest of the line left for it; a failure to open it is reported
// as the script's own errors are.
void RunNamedScript(std::string rest, const ConfineOptions& confine, Interpreter& in) {
  std::string scriptName = SplitFirstToken(rest);
  in.commandLineRest = rest;
  in.ScriptName.clear();
  std::string confineError;
  try {
    if (confine.confine && !ConfineTitle(confine, scriptName, confineError)) {
      // A title that asked to be confined never runs unconfined.
      platform::ShowMessageBox("Error", confineError, platform::MessageIcon::kStop);
    } else if (scriptName.empty()) {
      std::string name = "autoexec.zs";
      if (!RunScript(name)) ShowUsageBox();
    } else if (!RunScript(scriptName)) {
      ScriptError("  Error opening:\r\n    ", scriptName, "\r\n");
    }
  } catch (const ScriptAbort&) {
    // The error box has been shown; the program ends normally.
  }
}

// Everything a script left open is closed, the display given back.
void ShutDown(Interpreter& in) {
  in.mci.CloseAll();
  ClosePrintFile();  // a spooled print job is handed over here
  CloseAllFiles();
  CloseDisplay();
  ResetDisplayState();  // open animations stop their sound, bitmaps are freed
  SetOutputDefaults();
  (void)SetDisplayResolution(0);  // the desktop's own mode again
  if (in.showInfoBoxAtExit) ShowInformationBox();
  platform::ShutdownBackend();
  EndTitleConfinement();
}

}  // namespace

int RunProgram(int argc, const char* const* argv) {
  // --version answers on standard output and nothing else happens; a request
  // for help also prints the usage there before the usage box.
  const platform::StandardRequest request =
      platform::FindStandardRequest(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), true);
  if (request == platform::StandardRequest::kVersion) {
    std::printf("%s\n", platform::VersionLine("ZanthScr").c_str());
    std::fflush(stdout);
    return 0;
  }
  ResetInterpreter();
  // Before any script can move the current folder.
  platform::AnchorOutputSettings();
  Interpreter& in = Interp();
  const ScriptWords words = ReadCommandLine(argc, argv, in);
  // A host window would be another program's window that waits for our
  // notices; no such windows exist here, so the switch has no further effect.
  PumpWindowMessages();
  // The player's clock starts at 0 with the process, which would give every
  // run the same random numbers; the system's millisecond count differs from
  // run to run.
  RandomSeed(platform::TickCountMs());
  SetOutputDefaults();

  std::string commandLine = platform::JoinCommandLine(static_cast<int>(words.words.size()), words.words.data());
  Trim(commandLine);
  CloseDisplay();
  SetOutputDefaults();

  if (words.sawSwitch) {
    if (request == platform::StandardRequest::kHelp) {
      std::printf("%s\n%s\n", UsageTitle().c_str(), kUsageText);
      std::fflush(stdout);
    }
    ShowUsageBox();
  } else {
    RunNamedScript(commandLine, words.confine, in);
  }
  ShutDown(in);
  return 0;
}

}  // namespace zanth
