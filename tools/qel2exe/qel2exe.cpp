#include "tools/qel2exe/qel2exe.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "qelutil/console.h"
#include "qelutil/graphics/gfile_ptr.h"
#include "qelutil/output_files.h"
#include "qelutil/progress.h"
#include "qelutil/switches.h"
#include "qelutil/text_format.h"
#include "tools/common/tool_args.h"
#include "tools/qel2exe/markers.h"

namespace qel2exe {
namespace {

constexpr uint32_t kKindZanther = 129;
constexpr uint32_t kKindQuor = 131;
constexpr size_t kWorkBytes = 32768;
constexpr uint64_t kProgressEveryMs = 500;
constexpr const char* kDiskFull = "Error writing to disk - probably out of disk space.";

struct Video {
  std::string path;    // the reader's resolved name
  uint64_t start = 0;  // where its data starts inside the file
};

// Programs have no extension here: a name that exists is used as it
// stands, and ".exe" is added only to a name without extension that does
// not exist.
std::string ExecutableName(const std::string& given) {
  if (tools::NameHasExtension(given) || platform::Exists(tools::NativePath(given))) return given;
  return given + ".exe";
}

}  // namespace

int ExitStatusOf(int result) { return result & 0xFF; }

const char* SyntaxText() { return "SYNTAX:  QEL2EXE  InputPlayer[.EXE] Output[.EXE] Player Switches File1 File2 ... "; }

const char* AboutText() {
  return "Quor Video Technology - Version 1.7a\r\n"
         "Joins a player executable and Zanther videos into one self-playing program.";
}

int Bundler::Work(const std::string& commandLine, qel::QelDialog& dialog) {
  dialog_ = &dialog;
  dialog.EnableButton(qel::kDialogButtonView, false);
  const int result = Run(commandLine);
  finished_ = true;
  if (!cancel_) dialog.EnableButton(qel::kDialogButtonView, true);
  return result;
}

// What one run bundles: the names from the command line, then what the
// inputs told.
struct Bundler::Plan {
  std::string playerGiven;  // the player's name as the command line gave it
  std::string player;       // the player and the output as native paths
  std::string output;
  std::string outputName;   // the output's name as messages give it
  std::string switches;     // the player switches
  std::string files;        // the rest of the command line: the videos
  bool overwriteOk = false;
  std::vector<Video> videos;
  std::vector<uint64_t> offsets;  // where each video will start in the output
  uint64_t projected = 0;         // the output's size
  std::string bundle;              // the bundle string
  MarkerRegion region;            // where in the player it goes
};

int Bundler::Fail(int result) {
  cancel_ = true;
  return result;
}

int Bundler::Run(std::string line) {
  Plan plan;
  int result = ReadCommandLine(std::move(line), plan);
  if (result != kDone) return result;
  dialog_->SetText(qel::kDialogFieldOutput, plan.outputName);
  dialog_->SetText(qel::kDialogFieldStatus, "Opening input files...");
  if ((result = MeasureInputs(plan)) != kDone) return result;
  if ((result = PlaceBundleString(plan)) != kDone) return result;
  if (!plan.overwriteOk && !qel::overwrite(plan.output, 1)) return Fail(kNotOverwritten);
  if ((result = WriteOutput(plan)) != kDone) return result;
  ShowFinished(plan.projected);
  return kDone;
}

int Bundler::ReadCommandLine(std::string line, Plan& plan) {
  line = qel::Trim(line);
  plan.playerGiven = qel::GetAndRemoveFirstQuoted(line);
  const std::string outputGiven = qel::GetAndRemoveFirstQuoted(line);
  plan.switches = qel::GetAndRemoveFirstQuoted(line);
  if (plan.playerGiven.empty() || outputGiven.empty()) {
    qel::QelDialogMessage(SyntaxText(), qel::MessageKind::kInfo);
    return Fail(kSyntax);
  }
  plan.overwriteOk = qel::GetSwitch(line, 'O');
  plan.files = line;
  plan.player = tools::NativePath(ExecutableName(plan.playerGiven));
  plan.outputName = ExecutableName(outputGiven);
  plan.output = tools::NativePath(plan.outputName);
  if (!qel::CheckForDup(plan.player, plan.output)) return Fail(kBadOutput);
  return kDone;
}

// The player's size and each video's place in the output, which give the
// bundle string and the projected size.
int Bundler::MeasureInputs(Plan& plan) {
  {
    qel::QelFilePtr playerFile(qel::QelFileOpen(0, plan.player, qel::kQelFileRead));
    if (!playerFile) {
      qel::QelDialogMessage(
          qel::FileErrorText("Error opening the input EXE file.", ExecutableName(plan.playerGiven), errno), qel::MessageKind::kError);
      return Fail(kCannotOpen);
    }
    plan.projected = RoundUp512(qel::QelFileSize(playerFile.get()));
  }
  std::string& line = plan.files;
  for (std::string word = qel::GetAndRemoveFirstQuoted(line); !word.empty(); word = qel::GetAndRemoveFirstQuoted(line)) {
    const qel::graphics::GFilePtr video(qel::graphics::GFileOpen(word.c_str(), qel::graphics::kGFileTrueColour, nullptr, "", {}));
    const qel::graphics::GFile* g = video.get();
    if (!g || (g->kind != kKindZanther && g->kind != kKindQuor) || g->fileSize < g->startOffset) {
      qel::QelDialogMessage("Error opening Qel video file: " + tools::NameAndExtension(word) + ".", qel::MessageKind::kError);
      return Fail(kCannotOpen);
    }
    // The output is written before the videos are copied into it: one that
    // names a video would replace it.
    if (!qel::CheckForDup(g->name, plan.output)) return Fail(kBadOutput);
    plan.videos.push_back({g->name, g->startOffset});
    plan.offsets.push_back(plan.projected);
    plan.projected += RoundUp512(g->fileSize - g->startOffset);
  }
  plan.bundle = MakeBundleString(plan.offsets, plan.switches);
  return kDone;
}

// The player's marker region, which must take the bundle string.
int Bundler::PlaceBundleString(Plan& plan) {
  std::optional<MarkerRegion> region;
  {
    qel::QelFilePtr playerFile(qel::QelFileOpen(0, plan.player, qel::kQelFileRead));
    if (playerFile) region = FindMarkerRegion(playerFile.get());
  }
  if (!region) {
    qel::QelDialogMessage("Unable to find the self-modification markers.", qel::MessageKind::kError);
    return Fail(kCannotOpen);
  }
  if (plan.bundle.size() >= MarkerCapacity(region->kind)) {
    qel::QelDialogMessage("Too many input files to bundle.", qel::MessageKind::kError);
    return Fail(kCannotOpen);
  }
  plan.region = *region;
  return kDone;
}

int Bundler::WriteOutput(const Plan& plan) {
  dialog_->SetText(qel::kDialogFieldSize, "Projecting: " + qel::CommaNum(static_cast<int64_t>(plan.projected)) + " bytes");
  startMs_ = qel::QelTimerRead();
  // Written under a temporary name beside the output (the guard removes it
  // on every path that does not commit), so a cancelled or failed run leaves
  // no output and an older one stays as it was.
  qel::OutputGuard guard(plan.output);
  qel::QelFilePtr file(guard.ok() ? qel::QelFileCreate(128000, guard.tempPath()) : nullptr);
  if (!file) {
    qel::QelDialogMessage(
        qel::FileErrorText("Error creating the output file.", plan.outputName, guard.ok() ? errno : guard.error()), qel::MessageKind::kError);
    return Fail(kBadOutput);
  }
  if (!WriteContents(plan, file.get())) return kCancelled;
  if (!qel::QelFileClose(file.release())) {
    qel::QelDialogMessage(qel::FileErrorText(kDiskFull, plan.outputName, errno), qel::MessageKind::kError);
    return Fail(kCancelled);
  }
  // The output runs as the player did.
  if (const std::optional<platform::FileStatus> st = platform::StatusOf(plan.player))
    platform::SetPermissions(guard.tempPath(), st->permissions);
  if (cancel_) return kCancelled;
  // The rename over the output's name is what creates the output here.
  if (!guard.Commit()) {
    cancel_ = true;
    if (qel::StopRequested()) return kCancelled;
    qel::QelDialogMessage(qel::FileErrorText("Error creating the output file.", plan.outputName, guard.error()), qel::MessageKind::kError);
    return kBadOutput;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  outputName_ = platform::AbsolutePath(plan.output);
  return kDone;
}

// The player with the bundle string in its marker region, then the videos;
// false when the copy was cancelled or failed.
bool Bundler::WriteContents(const Plan& plan, qel::QelFile* file) {
  output_ = file;
  outputShown_ = plan.outputName;
  projectedSize_ = plan.projected;
  struct OutputDone {
    qel::QelFile*& output;
    ~OutputDone() { output = nullptr; }
  } outputDone{output_};

  if (!CopyFile(plan.player, 0)) return false;
  const MarkerWrite marker = EncodeBundleString(plan.region, plan.bundle);
  qel::QelFileSetPos(file, marker.position);
  qel::QelFileWrite(file, marker.bytes.data(), marker.bytes.size());
  qel::QelFileSetPos(file, qel::QelFileSize(file));
  for (const Video& v : plan.videos)
    if (!CopyFile(v.path, v.start)) return false;
  return true;
}

void Bundler::ShowFinished(uint64_t size) {
  const uint64_t elapsed = qel::QelTimerRead() - startMs_;
  dialog_->SetText(qel::kDialogFieldSize, "Final: " + qel::CommaNum(static_cast<int64_t>(size)) + " bytes");
  dialog_->SetText(qel::kDialogLabelElapsed, "Total time:");
  dialog_->SetText(qel::kDialogFieldElapsed, qel::GetElapsedTime(elapsed));
  dialog_->SetText(qel::kDialogFieldRemaining, "Done!");
  dialog_->SetText(qel::kDialogFieldStatus, "Done!");
  dialog_->SetProgress(100);
}

bool Bundler::CopyFile(const std::string& name, uint64_t start) {
  const std::string shown = tools::NameAndExtension(name);
  qel::QelFilePtr in(qel::QelFileOpen(0, name, qel::kQelFileRead));
  if (!in) {
    qel::QelDialogMessage("Error opening file: " + shown + ".", qel::MessageKind::kError);
    cancel_ = true;
    return false;
  }
  qel::QelFileSetPos(in.get(), start);
  std::vector<uint8_t> buffer(kWorkBytes);
  uint64_t copied = 0;
  while (!cancel_) {
    Progress("Copying " + shown + " (" + qel::CommaNum(static_cast<int64_t>(copied)) + " bytes)...", qel::ProgressKind::kUpdate);
    const size_t n = qel::QelFileRead(in.get(), buffer.data(), buffer.size());
    if (n == 0) break;
    if (qel::QelFileWrite(output_, buffer.data(), n) < n) {
      qel::QelDialogMessage(qel::FileErrorText(kDiskFull, outputShown_, qel::QelFileErrorNumber(output_)), qel::MessageKind::kError);
      cancel_ = true;
      break;
    }
    copied += n;
  }
  if (cancel_) return false;
  qel::QelFilePutZeros(output_, RoundUp512(copied) - copied);
  return true;
}

bool Bundler::Progress(std::string_view text, qel::ProgressKind kind) {
  switch (kind) {
    case qel::ProgressKind::kStop:
      cancel_ = true;
      break;
    case qel::ProgressKind::kError:
      qel::QelDialogMessage(text, qel::MessageKind::kError);
      cancel_ = true;
      break;
    default: {
      const uint64_t now = qel::QelTimerRead();
      if (kind == qel::ProgressKind::kUpdate && anyProgress_ && now - lastProgressMs_ < kProgressEveryMs) break;
      anyProgress_ = true;
      lastProgressMs_ = now;
      ShowProgress(text);
    }
  }
  return cancel_;
}

void Bundler::ShowProgress(std::string_view text) {
  dialog_->SetText(qel::kDialogFieldStatus, text);
  if (!output_ || projectedSize_ == 0) return;
  const uint64_t written = qel::QelFileSize(output_);
  const int percent = static_cast<int>(std::min<uint64_t>(99, written * 100 / projectedSize_));
  const uint64_t elapsed = qel::QelTimerRead() - startMs_;
  if (percent != 0)
    dialog_->SetText(qel::kDialogFieldRemaining, qel::GetElapsedTime(uint64_t(100 - percent) * elapsed / uint64_t(percent)));
  dialog_->SetText(qel::kDialogFieldElapsed, qel::GetElapsedTime(elapsed));
  dialog_->SetTitle(std::to_string(percent) + "% - Qel Video to Exe");
  dialog_->SetProgress(percent);
}

int Bundler::Button(int id, qel::QelDialog& dialog) {
  switch (id) {
    case qel::kDialogButtonCancel:
      if (finished_) return 0;
      if (qel::QelDialogAsk("Cancel the compiling?", true)) {
        cancel_ = true;
        if (finished_) {
          cancel_ = false;
          qel::QelDialogMessage("The compiler finished successfully before you cancelled!", qel::MessageKind::kInfo);
        } else {
          dialog.SetText(qel::kDialogButtonCancel, "Cancelling...");
          dialog.EnableButton(qel::kDialogButtonCancel, false);
        }
      }
      return 1;
    case qel::kDialogButtonView: {
      std::string name;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        name = outputName_;
      }
      if (*viewers_ != 0) return 1;
      // The viewer owns what it uses: it may run on after the dialog closed.
      std::thread([viewers = viewers_, name] {
        if (++*viewers == 1 && !name.empty()) platform::RunProgramAndWait({name});
        --*viewers;
      }).detach();
      return 1;
    }
    case qel::kDialogButtonAbout:
      qel::QelDialogMessage(AboutText(), qel::MessageKind::kInfo);
      return 1;
    default:
      return 1;
  }
}

void Bundler::WaitForViewers() {
  while (*viewers_ != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

int RunBundler(const std::string& commandLine, int32_t statusOption, bool statusOptionGiven) {
  Bundler bundler;
  return qel::QelDialogInit(
      statusOption, commandLine, 10, statusOptionGiven,
      [&bundler](const std::string& line, qel::QelDialog& dialog) { return bundler.Work(line, dialog); },
      [&bundler](int id, qel::QelDialog& dialog) { return bundler.Button(id, dialog); });
}

}  // namespace qel2exe
