#include "tools/zanthfr/zanthfr.h"

#include <cerrno>
#include <cstring>

#include "platform/program_info.h"
#include "qelutil/progress.h"
#include "qelutil/qel_file.h"
#include "qelutil/status.h"
#include "qelutil/switches.h"
#include "qelutil/text_format.h"
#include "tools/common/tool_args.h"

namespace zanthfr {
namespace {

constexpr uint64_t kHeaderSize = 104;
constexpr uint64_t kFrameRateOffset = 16;
// The field counts 10-microsecond units, so 100000 frames per second is the
// fastest rate it can hold; an hour per frame is the slowest we accept.
constexpr int32_t kMaxFramesPerSecond = 100000;
constexpr int32_t kMaxMsPerFrame = 3600000;

// The work between opening the status output and closing it; true on success.
bool ChangeFrameRate(std::string& line) {
  const int32_t value = qel::GetSwitchNum(line, 'F', 0);
  std::string name = qel::RemoveQuotes(line);
  if (value == 0 || name.empty() || qel::HasLeftoverSwitch(line)) {
    qel::StatusUsage(UsageText(), true);
    return false;
  }
  // Checked before any arithmetic: the field holds minus the duration, and
  // negating the smallest int is undefined.
  if (value > kMaxFramesPerSecond || value < -kMaxMsPerFrame) {
    qel::StatusMessage("The frame rate /F" + std::to_string(value) + " is out of range: give 1 to " +
                           std::to_string(kMaxFramesPerSecond) + " frames per second, or -1 to -" +
                           std::to_string(kMaxMsPerFrame) + " milliseconds per frame.", qel::MessageKind::kError);
    return false;
  }
  const int32_t duration = qel::MakeFrameRate(value);
  if (!tools::NameHasExtension(name)) name += ".zth";

  qel::QelFilePtr file(qel::QelFileOpen(0, tools::NativePath(name), qel::kQelFileReadWrite));
  if (!file) {
    qel::StatusMessage(qel::FileErrorText("Error opening the Zanther file.", name, errno), qel::MessageKind::kError);
    return false;
  }
  // Only "ZTH2" is taken; a file too short to hold a header is not a Zanther
  // file either (writing the field would lengthen it).
  char signature[4] = {};
  const bool readSignature = qel::QelFileRead(file.get(), signature, 4) == 4;
  if (!readSignature || std::memcmp(signature, "ZTH2", 4) != 0 || qel::QelFileSize(file.get()) < kHeaderSize) {
    qel::StatusMessage("File isn't a Zanther file.", qel::MessageKind::kError);
    return false;
  }
  qel::QelFileSetPos(file.get(), kFrameRateOffset);
  qel::QelFilePut32(file.get(), static_cast<uint32_t>(-duration));
  // A write that did not reach the disk is a failure, not a success.
  if (!qel::QelFileClose(file.release())) {
    qel::StatusMessage(qel::FileErrorText("Error writing to disk - probably out of disk space.", name, errno), qel::MessageKind::kError);
    return false;
  }
  if (!qel::StopRequested()) qel::StatusMessage("Frame rate successfully changed.", qel::MessageKind::kInfo);
  return !qel::StopRequested();
}

}  // namespace

const char* UsageText() {
  return "SYNTAX:  ZanthFR  ZanthFile  [/Switches]\r\n"
         "  Switches:\r\n"
         "    /F#### = Specify a new frame rate (minus=MS Per Frame).";
}

int Run(std::string line) {
  qel::StatusOpen("ZanthFR", std::string("Change frame rate. V") + platform::ToolSetVersion());
  const bool ok = ChangeFrameRate(line);
  if (!ok) qel::RequestStop();
  qel::StatusClose(ok);
  return ok ? 0 : 1;
}

}  // namespace zanthfr
