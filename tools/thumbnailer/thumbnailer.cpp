/*
 * Reads the thumbnailer's command line and runs the job: PickFrame chooses a frame, FitSize and
 * Resample scale it, and WritePng stores it. ReadSize checks the number for every spelling of the
 * size option. Errors come back as text for the caller to print.
 */
#include "tools/thumbnailer/thumbnailer.h"

#include <charconv>

namespace thumbnailer {

namespace {

// from_chars rejects signs, spaces, empty text and overflow, and the end check rejects trailing
// text such as "12px". The value must then lie from kMinSize to kMaxSize.
bool ReadSize(const std::string& text, uint32_t& size, std::string& error) {
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < kMinSize || value > kMaxSize) {
    error = "the size must be a number of pixels from " + std::to_string(kMinSize) + " to " +
            std::to_string(kMaxSize) + ", not '" + text + "'";
    return false;
  }
  size = value;
  return true;
}

}  // namespace

const char* UsageText() {
  return "zth-thumbnailer: writes a PNG thumbnail of a Zanther file (.zth).\n"
         "\n"
         "Usage: zth-thumbnailer [-s SIZE] INPUT.zth OUTPUT.png\n"
         "\n"
         "  -s SIZE, --size=SIZE  the longer side of the thumbnail in pixels (default 128, 1 to 1024)\n"
         "  --help                this text\n"
         "  --version             the version\n"
         "\n"
         "At most the first 10 seconds (150 frames) are decoded; the first frame where\n"
         "no colour covers more than 90% of the picture is taken, else the last decoded.\n"
         "Exit code 0 when the thumbnail was written, 1 otherwise.\n";
}

bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string& error) {
  std::vector<std::string> files;
  bool onlyFiles = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A one-character argument, including a lone "-", is a file name, as is everything after "--".
    if (onlyFiles || a.size() < 2 || a[0] != '-') {
      files.push_back(a);
    } else if (a == "--") {
      onlyFiles = true;
    } else if (a == "--help" || a == "-h") {
      options.help = true;
    } else if (a == "--version") {
      options.version = true;
    } else if (a == "-s" || a == "--size") {
      // The next argument is taken as the size even when it starts with '-', so "-s -1" reports a
      // bad size rather than an unknown option.
      if (i + 1 >= args.size()) {
        error = "'" + a + "' needs a size";
        return false;
      }
      if (!ReadSize(args[++i], options.size, error)) return false;
    } else if (a.rfind("--size=", 0) == 0) {
      if (!ReadSize(a.substr(7), options.size, error)) return false;
    } else if (a.rfind("-s", 0) == 0) {
      if (!ReadSize(a.substr(2), options.size, error)) return false;
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  // Help or version skips the file count, so "--help" alone succeeds.
  if (options.help || options.version) return true;
  if (files.size() != 2) {
    error = "give one input file and one output file";
    return false;
  }
  options.input = files[0];
  options.output = files[1];
  return true;
}

int Run(const Options& options, FILE* err) {
  RgbImage frame;
  std::string error;
  if (!PickFrame(options.input, frame, error)) {
    std::fprintf(err, "zth-thumbnailer: %s\n", error.c_str());
    return 1;
  }
  uint32_t width = 0, height = 0;
  // For example, a 320x200 frame at size 128 gives 128x80.
  FitSize(frame.width, frame.height, options.size, width, height);
  if (!WritePng(options.output, Resample(frame, width, height))) {
    std::fprintf(err, "zth-thumbnailer: cannot write '%s'\n", options.output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace thumbnailer
