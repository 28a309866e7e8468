#include "tools/audiox/audiox.h"

#include <cerrno>
#include <memory>

#include "qelutil/output_files.h"
#include "qelutil/progress.h"
#include "qelutil/qel_file.h"
#include "qelutil/sound/sound_reader.h"
#include "qelutil/status.h"
#include "qelutil/switches.h"
#include "qelutil/text_format.h"
#include "tools/common/tool_args.h"

namespace audiox {
namespace {

constexpr size_t kReadBytes = 16384;
constexpr size_t kBufferBytes = 16386;
constexpr uint32_t kWavHeaderBytes = 44;
// The RIFF size fields are 32 bits: a WAV file cannot hold more sound.
constexpr uint64_t kMaxWavData = 0xFFFFFFFFull - 36;

struct SFileCloser {
  void operator()(zanth::SFile* s) const { zanth::SFileClose(s); }
};

const char* const kWriteError = "Error writing to disk - probably out of disk space.";

bool Convert(std::string& line) {
  const bool overwriteOk = qel::GetSwitch(line, 'O');
  zanth::SoundSettings settings;
  zanth::SFileCommandLine(line, &settings);
  const bool strayed = qel::HasLeftoverSwitch(line);
  line = qel::Trim(line);
  const std::string input = qel::GetAndRemoveFirstQuoted(line);
  std::string output = qel::RemoveQuotes(line);
  if (input.empty() || output.empty() || strayed) {
    qel::StatusUsage(UsageText(), true);
    return false;
  }
  if (!tools::NameHasExtension(output)) output += ".wav";

  std::unique_ptr<zanth::SFile, SFileCloser> reader(
      zanth::SFileOpen(input, settings, &qel::StandardProgressRoutine));
  if (!reader) return false;
  const std::string nativeOutput = tools::NativePath(output);
  if (!qel::CheckForDup(zanth::SFileResolvedName(reader.get()), nativeOutput)) return false;
  if (!overwriteOk && !qel::overwrite(nativeOutput, 0)) return false;

  // Written under a temporary name beside the output and renamed when done.
  qel::OutputGuard guard(nativeOutput);
  qel::QelFilePtr file(guard.ok() ? qel::QelFileCreate(128000, guard.tempPath()) : nullptr);
  if (!file) {
    qel::StatusMessage(qel::FileErrorText("Error creating the output file.", output, guard.ok() ? errno : guard.error()), 1);
    return false;
  }
  const bool wav = qel::ExtensionIs(nativeOutput, ".wav");
  const zanth::SoundFormat format = zanth::SFileGetFormat(reader.get());
  if (wav) qel::QelFileWrite(file.get(), WavHeader(format.rate, format.bits, format.channels, 0).data(), kWavHeaderBytes);

  std::vector<uint8_t> buffer(kBufferBytes);
  uint64_t dataBytes = 0;
  while (!zanth::SFileEnded(reader.get())) {
    const size_t n = zanth::SFileGet(reader.get(), buffer.data(), kReadBytes);
    if (qel::StopRequested()) return false;
    if (n == 0) continue;
    if (wav && dataBytes + n > kMaxWavData) {
      qel::StatusMessage("The sound is too long for a WAV file.", 1);
      return false;
    }
    if (qel::QelFileWrite(file.get(), buffer.data(), n) < n) {
      qel::StatusMessage(qel::FileErrorText(kWriteError, output, qel::QelFileErrorNumber(file.get())), 1);
      return false;
    }
    dataBytes += n;
  }
  // A read error was reported by the reader (and stopped the run).
  if (zanth::SFileFailed(reader.get()) || qel::StopRequested()) return false;

  const uint64_t size = qel::QelFileSize(file.get());
  if (wav) {
    qel::QelFileSetPos(file.get(), 0);
    qel::QelFileWrite(file.get(),
                      WavHeader(format.rate, format.bits, format.channels, static_cast<uint32_t>(dataBytes)).data(),
                      kWavHeaderBytes);
  }
  if (!qel::QelFileClose(file.release())) {
    qel::StatusMessage(qel::FileErrorText(kWriteError, output, errno), 1);
    return false;
  }
  // The rename over the output's name is what creates the output.
  if (!guard.Commit()) {
    if (!qel::StopRequested())
      qel::StatusMessage(qel::FileErrorText("Error creating the output file.", output, guard.error()), 1);
    return false;
  }
  qel::StatusMessage("Created " + output + " - " + std::to_string(size) + " bytes written.", 0);
  return true;
}

}  // namespace

std::vector<uint8_t> WavHeader(uint32_t rate, uint32_t bits, uint32_t channels, uint32_t dataBytes) {
  std::vector<uint8_t> h;
  h.reserve(kWavHeaderBytes);
  auto text = [&](const char* s) { h.insert(h.end(), s, s + 4); };
  auto u16 = [&](uint32_t v) {
    h.push_back(static_cast<uint8_t>(v));
    h.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  text("RIFF");
  u32(dataBytes + kWavHeaderBytes - 8);
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);
  u16(channels);
  u32(rate);
  u32(channels * bits * rate / 8);
  u16(channels * bits / 8);
  u16(bits);
  text("data");
  u32(dataBytes);
  return h;
}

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
  qel::StatusOpen("Sound Processor", "Version: 4.2a  Sound Processor");
  const bool ok = Convert(line);
  if (!ok) qel::RequestStop();
  qel::StatusClose(ok);
  return ok ? 0 : 1;
}

}  // namespace audiox
