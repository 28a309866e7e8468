/*
 * Converts one graphics input into one output: ParseRequest fills a Request from the command line,
 * then Convert opens the library reader, checks names and the output folder, creates the writer,
 * attaches film sound and copies frames until the input ends or a stop is requested. One Progress
 * object is shared through the `report` lambda by the reader and the writer, and it gives the time
 * shown in the summary. Run wraps Convert between opening and closing the status window and turns
 * its result into the exit code.
 */
#include "tools/pictox/pictox.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/program_info.h"
#include "qelutil/console.h"
#include "qelutil/films/film_options.h"
#include "qelutil/graphics/gfile_ptr.h"
#include "qelutil/graphics/ogfile_ptr.h"
#include "qelutil/output_files.h"
#include "qelutil/progress.h"
#include "qelutil/status.h"
#include "qelutil/switches.h"
#include "qelutil/text_format.h"
#include "tools/common/tool_args.h"

namespace pictox {
namespace {

// The progress routine: the run's time starts with the first report that is
// not an error, so that the summary counts the conversion and not the wait
// for an answer.
class Progress {
 public:
  // Stop and error reports only request a stop. Other reports start the run's clock, and their
  // text is shown. A status report is always shown; other kinds are shown only when 250 ms have
  // passed since the last text shown. The caller gets what StatusPoll answers.
  bool operator()(std::string_view text, qel::ProgressKind kind) {
    switch (kind) {
      case qel::ProgressKind::kStop:
        qel::RequestStop();
        break;
      case qel::ProgressKind::kError:
        qel::StatusMessage(text, qel::MessageKind::kError);
        qel::RequestStop();
        break;
      default: {
        const uint64_t now = qel::QelTimerRead();
        if (!startMs_) startMs_ = now;
        if (kind == qel::ProgressKind::kStatus) {
          qel::StatusSet(text, true);
          // A status report also restarts the 250 ms wait. For example, with a status at 1000 ms,
          // an update at 1200 ms is dropped and one at 1250 ms is shown.
          lastShownMs_ = now;
        } else if (now - lastShownMs_ >= 250) {
          qel::StatusSet(text, false);
          lastShownMs_ = now;
        }
      }
    }
    return qel::StatusPoll();
  }
  // With no counted report yet, startMs_ is still zero and the time runs from `fallbackStartMs`.
  uint64_t ElapsedMs(uint64_t fallbackStartMs) const {
    const uint64_t start = startMs_ ? startMs_ : fallbackStartMs;
    return qel::QelTimerRead() - start;
  }

 private:
  uint64_t startMs_ = 0;
  uint64_t lastShownMs_ = 0;
};

// What the command line asks for.
struct Request {
  qel::films::FilmOptions film;
  qel::graphics::GFileSettings settings;
  std::string input, output;
  bool overwrite = false;
  // The /P value plus one, or kGFileTrueColour with /Z.
  uint32_t paletteMode = 0;
};

// Takes the request out of the command line: a message for a bad value, the
// usage for anything else that is not a request.
bool ParseRequest(std::string& line, Request& r) {
  std::string error;
  // The film switches are read first, then /O, /Z and /P, then the graphics settings. Whatever is
  // left must hold no unknown switch.
  if (!qel::films::FilmCommandLine(line, r.film, &error)) {
    qel::StatusMessage(error, qel::MessageKind::kError);
    return false;
  }
  r.overwrite = qel::GetSwitch(line, 'O');
  const bool trueColour = qel::GetSwitch(line, 'Z');
  const int32_t paletteControl = qel::GetSwitchNum(line, 'P', 0);
  if (!qel::graphics::GFileCommandLine(line, r.settings, &error)) {
    qel::StatusMessage(error, qel::MessageKind::kError);
    return false;
  }
  // A /P outside 0 to 2 would name another mode (or true colour); with /Z it
  // is read and ignored.
  if (qel::HasLeftoverSwitch(line) || (!trueColour && (paletteControl < 0 || paletteControl > 2))) {
    ShowUsage(true);
    return false;
  }
  // Once the switches are read, the first quoted word is the input and the rest, without quotes,
  // is the output.
  line = qel::Trim(line);
  r.input = qel::GetAndRemoveFirstQuoted(line);
  r.output = qel::RemoveQuotes(line);
  if (r.input.empty() || r.output.empty()) {
    ShowUsage(true);
    return false;
  }
  // For example, no /P gives mode 1 and /P2 gives mode 3.
  r.paletteMode = trueColour ? qel::graphics::kGFileTrueColour : static_cast<uint32_t>(paletteControl) + 1;
  return true;
}

// Splits at '/' only, because it is given a native path: "/a/b.flc" gives "/a", "/b.flc" gives
// "/", and "b.flc" gives ".".
std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// False when nothing is there or when the name is a file.
bool FolderExists(const std::string& folder) {
  const std::optional<platform::FileStatus> st = platform::StatusOf(folder);
  return st && st->kind == platform::FileKind::kFolder;
}

bool Convert(std::string& line) {
  // Taken before parsing. It is the fallback start when no progress report ever counted.
  const uint64_t runStartMs = qel::QelTimerRead();
  Request r;
  if (!ParseRequest(line, r)) return false;

  Progress progress;
  // progress is declared before reader and writer, so it outlives both callbacks that use it.
  const qel::graphics::GFileProgress report = [&progress](std::string_view text, qel::ProgressKind kind) { return progress(text, kind); };
  qel::graphics::GFilePtr reader(qel::graphics::GFileOpen(r.input.c_str(), r.paletteMode, &r.settings, "Copying", report));
  if (!reader) return false;
  // What was saved of a damaged Zanther file is converted; the output is
  // complete for what the input holds.
  for (const std::string& damage : reader->damage) qel::StatusMessage("Warning: " + damage, qel::MessageKind::kError);
  // An output without an extension becomes a flic.
  if (!tools::NameHasExtension(r.output)) r.output += ".flc";
  const std::string nativeOutput = tools::NativePath(r.output);
  // Refuses an output that is the reader's resolved name or the input as given.
  if (!qel::CheckForDup(reader->name, nativeOutput) || !qel::CheckForDup(tools::NativePath(r.input), nativeOutput))
    return false;
  // A missing output folder is told one way, whichever writer the output's
  // format chooses (some create their file only at the first frame).
  if (!FolderExists(FolderOfPath(nativeOutput))) {
    qel::StatusMessage(qel::FileErrorText("Error creating the output file.", r.output, ENOENT), qel::MessageKind::kError);
    return false;
  }

  qel::StatusSet("Creating output file...", true);
  qel::graphics::OGFilePtr writer(qel::graphics::OGFileCreate(nullptr, r.output.c_str(), reader->frameCount, reader->rateNumerator,
                                reader->rateDenominator, reader->width, reader->height, reader->rowWidth, report,
                                r.overwrite ? qel::graphics::kOGFileOverwrite : 0, r.paletteMode));
  if (!writer) return false;
  qel::sound::SFilePtr sound;  // read by a film writer until it is closed
  if (!qel::films::AttachFilmSound(writer.get(), *reader, r.settings, r.film, qel::StandardProgressRoutine, sound))
    return false;
  // A write error requests a stop, so the loop ends after the frame that failed.
  while (!qel::StopRequested() && qel::graphics::GFileGet(reader.get(), nullptr, 0, 0, 100, 1.0, 0)) {
    qel::graphics::OGFilePut(writer.get(), reader->pixels, reader->palette);
    if (writer->writeError) {
      qel::StatusMessage(qel::FileErrorText("Error writing to disk - probably out of disk space.", writer->name, 0), qel::MessageKind::kError);
      qel::RequestStop();
    }
  }
  // The names are taken before OGFileFinish, for both messages below.
  const std::string writtenName = qel::graphics::OGFileWrittenNames(writer.get());
  // A stop requested by an error report, by the user or by a write error makes the run unwanted.
  const bool wanted = !qel::StopRequested();
  // The writer renames its temporaries over the r.output only when kept.
  const bool kept = qel::graphics::OGFileFinish(writer, wanted);
  // A cancelled run gives no message here; any error was already shown.
  if (!wanted) return false;
  if (!kept) {
    qel::StatusMessage(qel::FileErrorText("Error writing to disk - probably out of disk space.", writtenName, 0), qel::MessageKind::kError);
    return false;
  }
  // The time runs from the first counted report, or from the start of Convert.
  qel::StatusMessage("Created " + writtenName + " in " + qel::GetElapsedTime(progress.ElapsedMs(runStartMs)) + ".", qel::MessageKind::kInfo);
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

// The library's help for the listed switch letters goes between /Z and /O.
std::string UsageSwitches() {
  return "Switches:\r\n"
         "/Z  - True color processing - (output true color files).\r\n" +
         qel::graphics::GFileSwitchHelp("QIU$TDPXYWHSEFA", 2) +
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

// A failed run also requests a stop before the status window is closed with `ok`.
int Run(std::string line) {
  qel::StatusOpen("Graphics Processor",
                   std::string("Version: ") + platform::ToolSetVersion() + "  Graphics Processor");
  const bool ok = Convert(line);
  if (!ok) qel::RequestStop();
  qel::StatusClose(ok);
  return ok ? 0 : 1;
}

}  // namespace pictox
