#include "tools/zthinfo/zthinfo.h"

#include <cerrno>

#include "platform/files.h"
#include "qelutil/console.h"
#include "qelutil/status.h"
#include "qelutil/switches.h"
#include "qelutil/text_format.h"
#include "tools/common/tool_args.h"

namespace zthinfo {

const char* UsageText() {
  return "SYNTAX:  zthinfo  [--json]  FileName\r\n"
         "  Reports what can be told about a graphics, video, Zanther or sound file,\r\n"
         "  or a directory: picture geometry and timing, sound layout, size, date\r\n"
         "  and attributes. --json prints the same facts as one JSON object.";
}

int Run(const std::string& line, bool json) {
  const std::string name = qel::RemoveQuotes(line);
  if (name.empty()) {
    qel::StatusUsage(UsageText(), true);
    return 1;
  }
  const FileFacts facts = GatherFacts(name);
  if (!facts.ok()) {
    // The file system's reason for the name as given.
    const int reason = platform::Exists(tools::NativePath(name)) ? 0 : errno;
    qel::StatusMessage(qel::FileErrorText("Error opening file.", name, reason), qel::MessageKind::kError);
    return 1;
  }
  // The report is the program's output: it goes to standard output as it
  // stands, not through the status line.
  qel::StatusMessage(json ? FormatJson(facts) : FormatReport(facts), qel::MessageKind::kInfo);
  // A report that names a problem (a damaged file, one no reader knows) is
  // not a success: scripts see it in the exit status.
  return facts.problem.empty() ? 0 : 1;
}

}  // namespace zthinfo
