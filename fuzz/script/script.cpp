// Feeds arbitrary bytes to the script loader as a script file, then reads
// every compiled record's parameters with NextParam (both ways of resolving),
// with variables that refer to each other so that substitution is exercised.
// Commands are not run: a fuzzed script could touch any file.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "player/file_layer.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/script_abort.h"
#include "player/variables.h"

namespace {

platform::MessageResult Quiet(std::string_view, std::string_view) { return platform::MessageResult::kOk; }

// The input is written to one scratch file per process, removed at exit, in
// the temporary folder (TMPDIR): on a disk file system each rewrite of the
// truncated file waits for the disk, so a long run wants TMPDIR=/dev/shm.
struct ScratchFileName {
  std::string path =
      (std::filesystem::temp_directory_path() / ("zanth_fuzz_script_" + std::to_string(getpid()) + ".zs")).string();
  ~ScratchFileName() { std::remove(path.c_str()); }
};

const std::string& ScratchFile() {
  static const ScratchFileName name;
  return name.path;
}

void ReadAllParameters(const std::vector<uint8_t>& code) {
  zanth::Interpreter& in = zanth::Interp();
  size_t pos = 0;
  int resolve = 0;
  while (pos + 3 <= code.size()) {
    const char* text = reinterpret_cast<const char*>(code.data() + pos + 3);
    in.ParamText.assign(text);
    in.CurrentLine = in.ParamText;
    pos += 3 + in.ParamText.size() + 1;
    std::string out;
    int guard = 0;
    while (zanth::NextParam(out, resolve) != zanth::PARAM_NONE && ++guard < 1000) {
      resolve ^= 1;
      if (guard % 3 == 0) zanth::SetVariable(out.substr(0, 8), out);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::SetMessageBoxObserver(Quiet);
  if (FILE* f = std::fopen(ScratchFile().c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  zanth::ResetVariables();
  zanth::SetVariable("A", "%B%x");
  zanth::SetVariable("B", "%A%");
  zanth::SetVariable("C", "value");
  zanth::Interp() = zanth::Interpreter{};
  zanth::BufferedFile* file = zanth::FileOpenRead(zanth::kFileBufferBytes, ScratchFile());
  if (!file) return 0;
  std::vector<uint8_t> code;
  try {
    zanth::CompileScript(file, code);
    zanth::FileClose(file);
    ReadAllParameters(code);
  } catch (const zanth::ScriptAbort&) {
  }
  zanth::CloseAllFiles();
  return 0;
}
