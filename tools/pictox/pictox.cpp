#include "tools/pictox/pictox.h"

#include <memory>

#include "qelutil/console.h"
#include "qelutil/graphics/film_options.h"
#include "qelutil/graphics/gfile.h"
#include "qelutil/graphics/ogfile.h"
#include "qelutil/output_files.h"
#include "qelutil/progress.h"
#include "qelutil/status.h"
#include "qelutil/switches.h"
#include "qelutil/text_format.h"
#include "tools/common/tool_args.h"

namespace pictox {
namespace {

struct GFileCloser {
  void operator()(GFile* g) const { GFileClose(g); }
};

// The progress routine: the run's time starts with the first report that is
// not an error, so that the summary counts the conversion and not the wait
// for an answer.
class Progress {
 public:
  bool operator()(std::string_view text, int kind) {
    switch (kind) {
      case qel::kProgressStop:
        qel::RequestStop();
        break;
      case qel::kProgressError:
        qel::StatusMessage(text, 1);
        qel::RequestStop();
        break;
      default: {
        const uint64_t now = qel::QelTimerRead();
        if (!startMs_) startMs_ = now;
        if (kind == qel::kProgressStatus) {
          qel::StatusSet(text, true);
          lastShownMs_ = now;
        } else if (now - lastShownMs_ >= 250) {
          qel::StatusSet(text, false);
          lastShownMs_ = now;
        }
      }
    }
    return qel::StatusPoll();
  }
  uint64_t ElapsedMs(uint64_t fallbackStartMs) const {
    const uint64_t start = startMs_ ? startMs_ : fallbackStartMs;
    return qel::QelTimerRead() - start;
  }

 private:
  uint64_t startMs_ = 0;
  uint64_t lastShownMs_ = 0;
};

bool Convert(std::string& line) {
  const uint64_t runStartMs = qel::QelTimerRead();
  qelgfx::FilmOptions film;
  std::string filmError;
  if (!qelgfx::FilmCommandLine(line, film, &filmError)) {
    qel::StatusMessage(filmError, 1);
    return false;
  }
  const bool overwrite = qel::GetSwitch(line, 'O');
  const bool trueColour = qel::GetSwitch(line, 'Z');
  const int32_t paletteControl = qel::GetSwitchNum(line, 'P', 0);
  GFileSettings settings;
  std::string settingsError;
  if (!GFileCommandLine(line, settings, &settingsError)) {
    qel::StatusMessage(settingsError, 1);
    return false;
  }
  // A /P outside 0 to 2 would name another mode (or true colour); with /Z it
  // is read and ignored.
  if (qel::HasLeftoverSwitch(line) || (!trueColour && (paletteControl < 0 || paletteControl > 2))) {
    ShowUsage(true);
    return false;
  }
  line = qel::Trim(line);
  const std::string input = qel::GetAndRemoveFirstQuoted(line);
  std::string output = qel::RemoveQuotes(line);
  if (input.empty() || output.empty()) {
    ShowUsage(true);
    return false;
  }
  const uint32_t paletteMode = trueColour ? kGFileTrueColour : static_cast<uint32_t>(paletteControl) + 1;

  Progress progress;
  const GFileProgress report = [&progress](std::string_view text, int kind) { return progress(text, kind); };
  std::unique_ptr<GFile, GFileCloser> reader(GFileOpen(input.c_str(), paletteMode, &settings, "Copying", report));
  if (!reader) return false;
  if (!tools::NameHasExtension(output)) output += ".flc";
  const std::string nativeOutput = tools::NativePath(output);
  if (!qel::CheckForDup(reader->name, nativeOutput) || !qel::CheckForDup(tools::NativePath(input), nativeOutput))
    return false;

  qel::StatusSet("Creating output file...", true);
  OGFile* writer = OGFileCreate(nullptr, output.c_str(), reader->frameCount, reader->rateNumerator,
                                reader->rateDenominator, reader->width, reader->height, reader->rowWidth, report,
                                overwrite ? kOGFileOverwrite : 0, paletteMode);
  if (!writer) return false;
  qelgfx::SFilePtr sound;  // read by a film writer until it is closed
  if (!qelgfx::AttachFilmSound(writer, *reader, settings, film, qel::StandardProgressRoutine, sound)) {
    OGFileClose(writer, false);
    return false;
  }
  while (!qel::StopRequested() && GFileGet(reader.get(), nullptr, 0, 0, 100, 1.0, 0)) {
    OGFilePut(writer, reader->pixels, reader->palette);
    if (writer->writeError) {
      qel::StatusMessage(qel::FileErrorText("Error writing to disk - probably out of disk space.", writer->name, 0), 1);
      qel::RequestStop();
    }
  }
  const std::string writtenName = OGFileWrittenNames(writer);
  const bool wanted = !qel::StopRequested();
  // The writer renames its temporaries over the output only when kept.
  const bool kept = OGFileClose(writer, wanted);
  if (!wanted) return false;
  if (!kept) {
    qel::StatusMessage(qel::FileErrorText("Error writing to disk - probably out of disk space.", writtenName, 0), 1);
    return false;
  }
  qel::StatusMessage("Created " + writtenName + " in " + qel::GetElapsedTime(progress.ElapsedMs(runStartMs)) + ".", 0);
  return true;
}

}  // namespace

const char* UsageSyntax() {
  return "Syntax:  Pictox <Input Graphics File> <Output Graphics File> [/Switches]\r\n"
         "\r\n"
         "Input graphics files can be flics, AVIs, JPEGs, BMPs,\r\n"
         "TGAs, TIFs, GIFs, PCXs, Zanths or Lists.\r\n"
         "\r\n"
         "The output graphics format can be a flic, an AVI, JPEGs, BMPs,\r\n"
         "TGAs, TIFs, GIFs, or PCXs.\r\n"
         "Films with sound: .mkv (lossless), .mp4 or .webm.\r\n"
         "\r\n"
         "A numbered series of input files is written with question marks for\r\n"
         "the digits and the range after a star: \"Exam???.BMP*1-149\" stands for\r\n"
         "\"Exam001.BMP\" through \"Exam149.BMP\".\r\n"
         "\r\n"
         "A list file (extension .LST) holds one file or series per line; each\r\n"
         "line may carry its own /S and /E switches.";
}

const char* UsageSwitches() {
  return "Switches:\r\n"
         "/Z  - True color processing - (output true color files).\r\n"
         "/Q# - Number of colors to shrink (quantize) to.\r\n"
         "/I# - Index to start the new palette at (default=centered).\r\n"
         "/U# - How often to write out a new palette (in frames).\r\n"
         "/$# - Leave the specified number of palette entries available for rotation.\r\n"
         "/T# - Halftone control:\r\n"
         "  /T0 - Halftone input file if it contains high-color graphics (default).\r\n"
         "  /T1 - Always halftone the input file.\r\n"
         "  /T2 - Never halftone the input file.\r\n"
         "/D# - Windows system colors control:\r\n"
         "  /D0 - Copy Windows system colors if a new palette is created (default).\r\n"
         "  /D1 - Always copy in the Windows system colors.\r\n"
         "  /D2 - Never copy in the Windows system colors.\r\n"
         "/P# - 8-bit input file palette control:\r\n"
         "  /P0 - Copy the existing 8-bit input palettes (default).\r\n"
         "  /P1 - Create a new best-case palette.\r\n"
         "  /P2 - Create new best-case palettes whenever the input palette changes.\r\n"
         "/X# - Specifies the sub-frame left coordinate.\r\n"
         "/Y# - Specifies the sub-frame top coordinate.\r\n"
         "/W# - Specifies the sub-frame width.\r\n"
         "/H# - Specifies the sub-frame height.\r\n"
         "/S# - Specifies the starting frame.\r\n"
         "/E# - Specifies the ending frame.\r\n"
         "/F#.# - Override the output frame rate (force the change).\r\n"
         "/A#.# - Adjust the input frame rate to this output frame rate (add/remove frames).\r\n"
         "/O  - Automatically overwrite the output file.\r\n"
         "/&filename - Specifies a file to get the palette from.\r\n"
         "--track=N   - Sound track of a film output (default: the first with sound).\r\n"
         "--no-sound  - A film output without sound.\r\n"
         "--quality=N - Quality of a .mp4 or .webm output, 1 to 100 (default 70).";
}

void ShowUsage(bool usageError) {
  qel::StatusUsage(UsageSyntax(), usageError);
  qel::StatusUsage(UsageSwitches(), usageError);
}

int Run(std::string line) {
  qel::StatusOpen("Graphics Processor", "Version: 4.2a  Graphics Processor");
  const bool ok = Convert(line);
  if (!ok) qel::RequestStop();
  qel::StatusClose(ok);
  return ok ? 0 : 1;
}

}  // namespace pictox
