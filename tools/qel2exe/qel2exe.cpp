#include "tools/qel2exe/qel2exe.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "qelutil/console.h"
#include "qelutil/graphics/gfile.h"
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
  if (tools::NameHasExtension(given) || std::filesystem::exists(tools::NativePath(given))) return given;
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

int Bundler::Run(std::string line) {
  line = qel::Trim(line);
  const std::string playerGiven = qel::GetAndRemoveFirstQuoted(line);
  const std::string outputGiven = qel::GetAndRemoveFirstQuoted(line);
  const std::string switches = qel::GetAndRemoveFirstQuoted(line);
  if (playerGiven.empty() || outputGiven.empty()) {
    qel::QelDialogMessage(SyntaxText(), 0);
    cancel_ = true;
    return kSyntax;
  }
  const bool overwriteOk = qel::GetSwitch(line, 'O');
  const std::string player = tools::NativePath(ExecutableName(playerGiven));
  const std::string outputName = ExecutableName(outputGiven);
  const std::string output = tools::NativePath(outputName);
  if (!qel::CheckForDup(player, output)) {
    cancel_ = true;
    return kBadOutput;
  }
  dialog_->SetText(qel::kDialogFieldOutput, outputName);
  dialog_->SetText(qel::kDialogFieldStatus, "Opening input files...");

  uint64_t projected = 0;
  {
    qel::QelFilePtr playerFile(qel::QelFileOpen(0, player, qel::kQelFileRead));
    if (!playerFile) {
      qel::QelDialogMessage(qel::FileErrorText("Error opening the input EXE file.", ExecutableName(playerGiven), errno), 1);
      cancel_ = true;
      return kCannotOpen;
    }
    projected = RoundUp512(qel::QelFileSize(playerFile.get()));
  }
  std::vector<Video> videos;
  std::vector<uint64_t> offsets;
  for (std::string word = qel::GetAndRemoveFirstQuoted(line); !word.empty(); word = qel::GetAndRemoveFirstQuoted(line)) {
    GFile* g = GFileOpen(word.c_str(), kGFileTrueColour, nullptr, "", {});
    if (!g || (g->kind != kKindZanther && g->kind != kKindQuor) || g->fileSize < g->startOffset) {
      GFileClose(g);
      qel::QelDialogMessage("Error opening Qel video file: " + tools::NameAndExtension(word) + ".", 1);
      cancel_ = true;
      return kCannotOpen;
    }
    // The output is written before the videos are copied into it: one that
    // names a video would replace it.
    if (!qel::CheckForDup(g->name, output)) {
      GFileClose(g);
      cancel_ = true;
      return kBadOutput;
    }
    videos.push_back({g->name, g->startOffset});
    offsets.push_back(projected);
    projected += RoundUp512(g->fileSize - g->startOffset);
    GFileClose(g);
  }
  const std::string bundle = MakeBundleString(offsets, switches);

  std::optional<MarkerRegion> region;
  {
    qel::QelFilePtr playerFile(qel::QelFileOpen(0, player, qel::kQelFileRead));
    if (playerFile) region = FindMarkerRegion(playerFile.get());
  }
  if (!region) {
    qel::QelDialogMessage("Unable to find the self-modification markers.", 1);
    cancel_ = true;
    return kCannotOpen;
  }
  if (bundle.size() >= MarkerCapacity(region->kind)) {
    qel::QelDialogMessage("Too many input files to bundle.", 1);
    cancel_ = true;
    return kCannotOpen;
  }
  if (!overwriteOk && !qel::overwrite(output, 1)) {
    cancel_ = true;
    return kNotOverwritten;
  }

  dialog_->SetText(qel::kDialogFieldSize, "Projecting: " + qel::CommaNum(static_cast<int64_t>(projected)) + " bytes");
  startMs_ = qel::QelTimerRead();
  // Written under a temporary name beside the output (the guard removes it
  // on every path that does not commit), so a cancelled or failed run leaves
  // no output and an older one stays as it was.
  qel::OutputGuard guard(output);
  qel::QelFilePtr file(guard.ok() ? qel::QelFileCreate(128000, guard.tempPath()) : nullptr);
  if (!file) {
    qel::QelDialogMessage(qel::FileErrorText("Error creating the output file.", outputName, guard.ok() ? errno : guard.error()), 1);
    cancel_ = true;
    return kBadOutput;
  }
  output_ = file.get();
  outputShown_ = outputName;
  projectedSize_ = projected;
  struct OutputDone {
    qel::QelFile*& output;
    ~OutputDone() { output = nullptr; }
  } outputDone{output_};

  if (!CopyFile(player, 0)) return kCancelled;
  const MarkerWrite marker = EncodeBundleString(*region, bundle);
  qel::QelFileSetPos(file.get(), marker.position);
  qel::QelFileWrite(file.get(), marker.bytes.data(), marker.bytes.size());
  qel::QelFileSetPos(file.get(), qel::QelFileSize(file.get()));
  for (const Video& v : videos)
    if (!CopyFile(v.path, v.start)) return kCancelled;

  output_ = nullptr;
  if (!qel::QelFileClose(file.release())) {
    qel::QelDialogMessage(qel::FileErrorText(kDiskFull, outputName, errno), 1);
    cancel_ = true;
    return kCancelled;
  }
  // The output runs as the player did.
  std::error_code ec;
  std::filesystem::permissions(guard.tempPath(), std::filesystem::status(player, ec).permissions(),
                               std::filesystem::perm_options::replace, ec);
  if (cancel_) return kCancelled;
  // The rename over the output's name is what creates the output here.
  if (!guard.Commit()) {
    cancel_ = true;
    if (qel::StopRequested()) return kCancelled;
    qel::QelDialogMessage(qel::FileErrorText("Error creating the output file.", outputName, guard.error()), 1);
    return kBadOutput;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outputName_ = std::filesystem::absolute(output, ec).string();
  }
  const uint64_t elapsed = qel::QelTimerRead() - startMs_;
  dialog_->SetText(qel::kDialogFieldSize, "Final: " + qel::CommaNum(static_cast<int64_t>(projected)) + " bytes");
  dialog_->SetText(qel::kDialogLabelElapsed, "Total time:");
  dialog_->SetText(qel::kDialogFieldElapsed, qel::GetElapsedTime(elapsed));
  dialog_->SetText(qel::kDialogFieldRemaining, "Done!");
  dialog_->SetText(qel::kDialogFieldStatus, "Done!");
  dialog_->SetProgress(100);
  return kDone;
}

bool Bundler::CopyFile(const std::string& name, uint64_t start) {
  const std::string shown = tools::NameAndExtension(name);
  qel::QelFilePtr in(qel::QelFileOpen(0, name, qel::kQelFileRead));
  if (!in) {
    qel::QelDialogMessage("Error opening file: " + shown + ".", 1);
    cancel_ = true;
    return false;
  }
  qel::QelFileSetPos(in.get(), start);
  std::vector<uint8_t> buffer(kWorkBytes);
  uint64_t copied = 0;
  while (!cancel_) {
    Progress("Copying " + shown + " (" + qel::CommaNum(static_cast<int64_t>(copied)) + " bytes)...", qel::kProgressUpdate);
    const size_t n = qel::QelFileRead(in.get(), buffer.data(), buffer.size());
    if (n == 0) break;
    if (qel::QelFileWrite(output_, buffer.data(), n) < n) {
      qel::QelDialogMessage(qel::FileErrorText(kDiskFull, outputShown_, qel::QelFileErrorNumber(output_)), 1);
      cancel_ = true;
      break;
    }
    copied += n;
  }
  if (cancel_) return false;
  qel::QelFilePutZeros(output_, RoundUp512(copied) - copied);
  return true;
}

bool Bundler::Progress(std::string_view text, int kind) {
  switch (kind) {
    case qel::kProgressStop:
      cancel_ = true;
      break;
    case qel::kProgressError:
      qel::QelDialogMessage(text, 1);
      cancel_ = true;
      break;
    default: {
      const uint64_t now = qel::QelTimerRead();
      if (kind == qel::kProgressUpdate && anyProgress_ && now - lastProgressMs_ < kProgressEveryMs) break;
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
          qel::QelDialogMessage("The compiler finished successfully before you cancelled!", 0);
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
      qel::QelDialogMessage(AboutText(), 0);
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
