#include "tools/audiox/audiox.h"

#include <cerrno>
#include <memory>

#include "platform/program_info.h"
#include "qelutil/output_files.h"
#include "qelutil/progress.h"
#include "qelutil/qel_file.h"
#include "qelutil/sound/sfile_ptr.h"
#include "qelutil/sound/wav_output.h"
#include "qelutil/status.h"
#include "qelutil/switches.h"
#include "qelutil/text_format.h"
#include "qelutil/zanther_damage.h"
#include "tools/common/tool_args.h"

namespace audiox {
namespace {

constexpr size_t kReadBytes = 16384;
constexpr size_t kBufferBytes = 16386;
// The RIFF size fields are 32 bits: a WAV file cannot hold more sound.
constexpr uint64_t kMaxWavData = 0xFFFFFFFFull - 36;  // after the 44-byte header

const char* const kWriteError = "Error writing to disk - probably out of disk space.";

// What the command line asks for.
struct Request {
  qel::sound::SoundSettings settings;
  std::string input, output;
  bool overwriteOk = false;
};

// Takes the request out of the command line; shows the usage when it is not one.
bool ParseRequest(std::string& line, Request& r) {
  r.overwriteOk = qel::GetSwitch(line, 'O');
  qel::sound::SFileCommandLine(line, &r.settings);
  const bool strayed = qel::HasLeftoverSwitch(line);
  line = qel::Trim(line);
  r.input = qel::GetAndRemoveFirstQuoted(line);
  r.output = qel::RemoveQuotes(line);
  if (r.input.empty() || r.output.empty() || strayed) {
    qel::StatusUsage(UsageText(), true);
    return false;
  }
  if (!tools::NameHasExtension(r.output)) r.output += ".wav";
  return true;
}

// Copies the whole sound into `file`, through `wav` when the output is a WAV
// file (else as raw bytes). False after a message, or when a stop was asked.
bool CopySound(qel::sound::SFile* reader, qel::QelFile* file, qel::sound::WavOutput* wav, const std::string& output) {
  std::vector<uint8_t> buffer(kBufferBytes);
  uint64_t dataBytes = 0;
  while (!qel::sound::SFileEnded(reader)) {
    const size_t n = qel::sound::SFileGet(reader, buffer.data(), kReadBytes);
    if (qel::StopRequested()) return false;
    if (n == 0) continue;
    if (wav && dataBytes + n > kMaxWavData) {
      qel::StatusMessage("The sound is too long for a WAV file.", qel::MessageKind::kError);
      return false;
    }
    if (wav ? !wav->Write(buffer.data(), n) : qel::QelFileWrite(file, buffer.data(), n) < n) {
      qel::StatusMessage(qel::FileErrorText(kWriteError, output, qel::QelFileErrorNumber(file)), qel::MessageKind::kError);
      return false;
    }
    dataBytes += n;
  }
  // A read error was reported by the reader (and stopped the run).
  if (qel::sound::SFileFailed(reader) || qel::StopRequested()) return false;
  if (wav && !wav->Finish()) {
    qel::StatusMessage(qel::FileErrorText(kWriteError, output, qel::QelFileErrorNumber(file)), qel::MessageKind::kError);
    return false;
  }
  return true;
}

bool Convert(std::string& line) {
  Request r;
  if (!ParseRequest(line, r)) return false;
  const std::string& output = r.output;
  qel::sound::SFilePtr reader(qel::sound::SFileOpen(r.input, r.settings, &qel::StandardProgressRoutine));
  if (!reader) return false;
  // A damaged Zanther file gives the sound of what was saved; the output is
  // complete for what the input holds.
  if (qel::sound::SFileKindName(reader.get()) == "Zanther") {
    const qel::ZantherDamage damage = qel::ZantherDamageOf(qel::sound::SFileResolvedName(reader.get()));
    if (damage.damaged && damage.playableFrames == 0) {
      qel::StatusMessage("Error reading " + qel::sound::SFileResolvedName(reader.get()) +
                             ": the Zanther file is damaged before its first frame ends.", qel::MessageKind::kError);
      return false;
    }
    if (damage.damaged) qel::StatusMessage("Warning: " + damage.warning, qel::MessageKind::kError);
  }
  const std::string nativeOutput = tools::NativePath(output);
  if (!qel::CheckForDup(qel::sound::SFileResolvedName(reader.get()), nativeOutput)) return false;
  if (!r.overwriteOk && !qel::overwrite(nativeOutput, 0)) return false;

  // Written under a temporary name beside the output and renamed when done.
  qel::OutputGuard guard(nativeOutput);
  qel::QelFilePtr file(guard.ok() ? qel::QelFileCreate(128000, guard.tempPath()) : nullptr);
  if (!file) {
    qel::StatusMessage(qel::FileErrorText("Error creating the output file.", output, guard.ok() ? errno : guard.error()), qel::MessageKind::kError);
    return false;
  }
  std::unique_ptr<qel::sound::WavOutput> wav;
  if (qel::ExtensionIs(nativeOutput, ".wav")) {
    const qel::sound::SoundFormat format = qel::sound::SFileGetFormat(reader.get());
    wav = std::make_unique<qel::sound::WavOutput>(file.get(), format.rate, format.bits, format.channels);
    if (!wav->ok()) {
      qel::StatusMessage(qel::FileErrorText(kWriteError, output, qel::QelFileErrorNumber(file.get())), qel::MessageKind::kError);
      return false;
    }
  }
  if (!CopySound(reader.get(), file.get(), wav.get(), output)) return false;

  const uint64_t size = qel::QelFileSize(file.get());
  if (!qel::QelFileClose(file.release())) {
    qel::StatusMessage(qel::FileErrorText(kWriteError, output, errno), qel::MessageKind::kError);
    return false;
  }
  // The rename over the output's name is what creates the output.
  if (!guard.Commit()) {
    if (!qel::StopRequested())
      qel::StatusMessage(qel::FileErrorText("Error creating the output file.", output, guard.error()), qel::MessageKind::kError);
    return false;
  }
  qel::StatusMessage("Created " + output + " - " + std::to_string(size) + " bytes written.", qel::MessageKind::kInfo);
  return true;
}

}  // namespace

const char* UsageText() {
  return "SYNTAX:  Audiox  InputSoundFile OutputWavFile[.WAV]  [/Switches]\r\n"
         "  Switches:\r\n"
         "    /R# - Force the output data rate (11025, 22050, 44100, or other).\r\n"
         "    /B# - Force the output bits (8 or 16).\r\n"
         "    /C# - Force the output channels (1=mono, 2=stereo).\r\n"
         "    /T# - Sound track to read the sound data from.\r\n"
         "    /S# - Specify a starting millisecond time.\r\n"
         "    /E# - Specify an ending millisecond time.\r\n"
         "    /Y# - Force input file type: 1=8 mono, 2=8 stereo, 3=16 mono, 4=16 stereo.\r\n"
         "        /D# - Specify the forced input file data rate (use with the /Y switch).\r\n"
         "        /K# - Specify how many bytes to skip into the input file (use with /Y).\r\n"
         "    /O  - Automatically overwrites the output file.";
}

int Run(std::string line) {
  qel::StatusOpen("Sound Processor", std::string("Version: ") + platform::ToolSetVersion() + "  Sound Processor");
  const bool ok = Convert(line);
  if (!ok) qel::RequestStop();
  qel::StatusClose(ok);
  return ok ? 0 : 1;
}

}  // namespace audiox
