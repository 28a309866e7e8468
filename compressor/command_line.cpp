// The command line of ZanthC and its usage text.
#include <cstdlib>

#include "compressor/parallel.h"
#include "compressor/rate_control.h"
#include "compressor/zanthc.h"
#include "qelutil/status.h"
#include "qelutil/switches.h"

namespace zanthc {

namespace {

// Rate settings: 1000 and up bytes per second, 0 to 100 percent of error,
// -1 to -200 percent of the original size, -401 to -600 percent of each
// frame's size. Values between the forms have no meaning and are refused.
bool RateAccepted(int32_t v) {
  // Ranges are refused from the outside in: -450 passes all three tests and means percent of each
  // frame's size, -300 falls in the gap between the two size forms, and 500 falls between error
  // percentages and byte rates.
  if (v < -600 || v > kMaxBytesPerSecond) return false;
  if (v >= -400 && v <= -201) return false;
  if (v >= 101 && v <= 999) return false;
  return true;
}

}  // namespace

// Prints the usage as three separate texts, each given the same usageError flag, so every part is
// treated alike whether the usage was asked for or a line was refused.
void ShowUsage(bool usageError) {
  qel::StatusUsage(
      "Syntax:  Zanth <Input Graphics File> <ZanthName>[.ZTH] [/Switches]\r\n"
      "\r\n"
      "Under Windows, input graphics files can be flics, AVIs, JPEGs, BMPs,\r\n"
      "TGAs, TIFs, GIFs, PCXs, Zanths or Lists.\r\n"
      "\r\n"
      "A numbered series of files is written with question marks for the\r\n"
      "digits and the range after a star: \"Exam???.BMP*1-149\" stands for\r\n"
      "\"Exam001.BMP\" through \"Exam149.BMP\".\r\n"
      "\r\n"
      "A list file has the extension .LST and holds one graphics file or series\r\n"
      "per line; each line may have its own /S and /E switches.\r\n"
      "\r\n"
      "Normally, Zanther is used to create .ZTH files, but Zanther can also\r\n"
      "create output files in other standard formats for further editting.\r\n"
      "Under Windows, ZanthC can create Zanther, flic, JPEG, BMP, TGA, TIF,\r\n"
      "GIF, or PCX output files.\r\n"
      "Under DOS, ZanthC can create Zanther or flic output files.",
      usageError);
  // The help for the graphics switches S, E, F and A comes from the graphics library, spliced
  // between this tool's own switches.
  qel::StatusUsage(
      "Switches (1 of 2):\r\n"
      "/N# - Specify the compression ratio for regular frames:\r\n"
      "      1000 and  up: Data rate to compress to (in bytes per second).\r\n"
      "         0 to  100: Compress under this % of error.\r\n"
      "        -1 to -200: Compress to this % of the original file size.\r\n"
      "      -401 to -600: Compress to this % of each frame's size.\r\n"
      "/K# - Specify the compression ratio for key frames (as above).\r\n"
      "/J# - Specify minimum key frame frequency.\r\n"
      "/V# - Auto key frame at what percentage of change (95% default).\r\n"
      "/Z# - Height compression: 1=interlace or 2=double.\r\n"
      "/G  - Create a ring frame for faster looping playback.\r\n"
      "/M  - If compressing to a non-Zanth file, then mixed in original frames.\r\n" +
          qel::graphics::GFileSwitchHelp("SEFA", 6) +
          "/L# - Sound compression lossy level: 0 to 9 (lossless to very lossy).\r\n"
      "      Use -1 to not process the sound data in the input file.\r\n"
      "/R# - Force the output data rate (11025, 22050, 44100).\r\n"
      "/B# - Force the output bits (8 or 16).\r\n"
      "/C# - Force the output channels (1=mono, 2=stereo).",
      usageError);
  qel::StatusUsage(
      "Switches (2 of 2):\r\n" + qel::graphics::GFileSwitchHelp("QIU$TDPXYWH", 6) +
          "/O  - Automatically overwrite the output file.\r\n"
      "/&filename - Specifies a graphics file to get the palette from.\r\n"
      "/@filename - Use hint file for frame specific compression options.  Format:\r\n"
      "             StartFrame  EndFrame  DataRate  KeyFrame(0/1)",
      usageError);
}

// Rate switches are checked as they are read, so a bad /N or /K stops parsing before the names are
// looked at; every refusal returns kUsage and leaves `s` partly filled.
ParseResult ParseCommandLine(std::string line, Settings& s) {
  // Long options first, so that their words are not read as switches or names.
  s.rateDistortion = qel::GetLongOption(line, "rdo");
  s.scenePalettes = qel::GetLongOption(line, "scene-palettes");
  s.seekable = qel::GetLongOption(line, "seekable");
  if (!qel::films::FilmCommandLine(line, s.film, nullptr)) return ParseResult::kUsage;
  // A /J of 0, which is also the default, becomes kNoForcedKeyFrames rather than a spacing of zero
  // frames.
  const int32_t every = qel::GetSwitchNum(line, 'J', 0);
  s.keyEvery = every == 0 ? kNoForcedKeyFrames : every;
  s.mixOriginals = qel::GetSwitch(line, 'M');
  s.paletteControl = qel::GetSwitchNum(line, 'P', 0);
  // Other values would ask the reader for true-colour pixels, which the
  // compressor cannot code.
  if (s.paletteControl < 0 || s.paletteControl > 2) s.paletteControl = 0;
  s.heightMode = qel::GetSwitchNum(line, 'Z', 0);
  // Any /Z other than 1 (interlace) or 2 (double) falls back to 0, no height compression.
  if (s.heightMode != 1 && s.heightMode != 2) s.heightMode = 0;
  s.autoKeyPercent = qel::GetSwitchNum(line, 'V', 95);
  // The unsigned cast folds both ends into one test: /V-5 becomes a huge value and is clamped to
  // 100 just like /V150.
  if (static_cast<uint32_t>(s.autoKeyPercent) > 100) s.autoKeyPercent = 100;
  // Defaults: 240000 bytes per second for regular frames, and 20, read as 20 percent of error, for
  // key frames.
  s.regularRate = qel::GetSwitchNum(line, 'N', 240000);
  if (!RateAccepted(s.regularRate)) return ParseResult::kUsage;
  s.keyRate = qel::GetSwitchNum(line, 'K', 20);
  if (!RateAccepted(s.keyRate)) return ParseResult::kUsage;
  s.ringFrame = qel::GetSwitch(line, 'G');
  std::string hint;
  if (qel::GetSwitchStr(line, '@', &hint)) {
    // A leading star marks the hint file for deletion and is stripped, so "*hints.txt" gives
    // hintFile "hints.txt" with deleteHintFile set.
    s.deleteHintFile = !hint.empty() && hint[0] == '*';
    s.hintFile = s.deleteHintFile ? hint.substr(1) : hint;
  }
  s.overwrite = qel::GetSwitch(line, 'O');
  if (!qel::graphics::GFileCommandLine(line, s.graphics)) return ParseResult::kUsage;
  qel::sound::CSFileCommandline(line, &s.sound);
  // Any switch still left on the line was recognised by none of the readers above, and the whole
  // line is refused.
  if (qel::HasLeftoverSwitch(line)) return ParseResult::kUsage;
  line = qel::Trim(line);
  if (line.empty()) return ParseResult::kUsage;
  // The first name, quoted or not, is taken from the line as the input; the rest, with its quotes
  // removed, is the output.
  s.input = qel::GetAndRemoveFirstQuoted(line);
  s.output = qel::RemoveQuotes(line);
  if (s.input.empty() || s.output.empty()) return ParseResult::kUsage;
  // The thread count is read as decimal; text that is not a number gives 0, which still goes
  // through CappedThreadCount.
  if (const char* t = std::getenv("ZANTHC_THREADS")) s.threads = CappedThreadCount(std::strtol(t, nullptr, 10));
  // Only the presence of ZANTHC_SCALAR matters; any value, even an empty one, forces the scalar
  // kernels.
  if (std::getenv("ZANTHC_SCALAR")) s.forceScalar = true;
  return ParseResult::kOk;
}

}  // namespace zanthc
