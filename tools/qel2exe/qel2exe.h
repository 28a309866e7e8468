#pragma once
// QEL2EXE: makes one self-playing executable from a player executable and
// Zanther videos. It copies the player, writes the bundle string (the
// videos' offsets and the player switches) into the player's marker region
// (tools/qel2exe/markers.h), and appends the videos, each at a multiple of
// 512 bytes. It runs in the library's dialog host, which here is the
// terminal (qelutil/dialog.h).
//
//   QEL2EXE InputPlayer[.EXE] Output[.EXE] "Player Switches" File1 File2 ... [/O]

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "qelutil/dialog.h"
#include "qelutil/progress.h"
#include "qelutil/qel_file.h"

namespace qel2exe {

// Results of the worker, which become the exit code.
enum Result : int {
  kDone = 0,
  kCancelled = 8001,     // cancelled, or a copy failed (the output is deleted)
  kCannotOpen = 8002,    // player or video cannot be opened, no marker region, bundle string too long
  kNotOverwritten = 8003,
  kSyntax = 8005,
  kBadOutput = 8006,     // the output names the player or a video, or cannot be created
};

// The process's exit status for a result: the low eight bits, which is all a
// process can return here (8001 to 8006 become 65 to 70).
int ExitStatusOf(int result);

const char* SyntaxText();
const char* AboutText();

// One run of the bundler: the worker, the dialog's buttons and the progress
// routine share its flags.
class Bundler {
 public:
  // The worker (QelDialogWorker): does the whole job; returns a Result.
  int Work(const std::string& commandLine, qel::QelDialog& dialog);
  // The button routine (QelDialogButton): 0 closes the dialog.
  int Button(int id, qel::QelDialog& dialog);
  // The progress routine: returns the cancel flag.
  bool Progress(std::string_view text, qel::ProgressKind kind);

  // Waits until no viewer runs (tests, and the end of the program).
  void WaitForViewers();

 private:
  struct Plan;
  // The steps of the worker; each returns kDone to go on, else the result.
  int Run(std::string line);
  int ReadCommandLine(std::string line, Plan& plan);
  int MeasureInputs(Plan& plan);
  int PlaceBundleString(Plan& plan);
  int WriteOutput(const Plan& plan);
  bool WriteContents(const Plan& plan, qel::QelFile* file);
  void ShowFinished(uint64_t size);
  // Sets the cancel flag (the dialog then offers no View) and returns `result`.
  int Fail(int result);
  bool CopyFile(const std::string& name, uint64_t start);
  void ShowProgress(std::string_view text);

  std::atomic<bool> cancel_{false};
  std::atomic<bool> finished_{false};
  // Shared with viewer threads, which may outlive the dialog.
  std::shared_ptr<std::atomic<int>> viewers_ = std::make_shared<std::atomic<int>>(0);
  qel::QelDialog* dialog_ = nullptr;
  // Progress figures, set by the worker before the copy starts.
  std::mutex mutex_;
  std::string outputName_;  // set when the output is finished
  qel::QelFile* output_ = nullptr;  // while the output is being written
  std::string outputShown_;         // its name as messages give it
  uint64_t projectedSize_ = 0;
  uint64_t startMs_ = 0;
  uint64_t lastProgressMs_ = 0;
  bool anyProgress_ = false;
};

// Runs the bundler in the dialog host; returns the worker's result.
int RunBundler(const std::string& commandLine, int32_t statusOption, bool statusOptionGiven);

}  // namespace qel2exe
