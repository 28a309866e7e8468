#include "tools/zthinfo/zthinfo.h"

#include "qelutil/console.h"
#include "qelutil/status.h"
#include "qelutil/switches.h"

namespace zthinfo {

const char* UsageText() {
  return "SYNTAX:  zthinfo  [--json]  FileName\r\n"
         "  Reports what can be told about a graphics, video, Zanther or sound file,\r\n"
         "  or a directory: picture geometry and timing, sound layout, size, date\r\n"
         "  and attributes. --json prints the same facts as one JSON object.";
}

int Run(const std::string& line, bool json) {
  const FileFacts facts = GatherFacts(qel::RemoveQuotes(line));
  if (!facts.ok()) {
    qel::StatusMessage("Error opening file.", 1);
    return 1;
  }
  // The report is the program's output: it goes to standard output as it
  // stands, not through the status line.
  qel::StatusMessage(json ? FormatJson(facts) : FormatReport(facts), 0);
  return 0;
}

}  // namespace zthinfo
