#include "qelutil/zanther_damage.h"

#include <cstring>
#include <memory>

#include "decoder/zanth_handle.h"

namespace qel {

std::string VerifyZantherFile(Zanth* z, const std::string& name) {
  if (!z) return {};
  // The tools read frames in order: the check needs no more than a few
  // checkpoints.
  ZanthSetCheckpointBudget(z, kToolCheckpointBudget);
  ZanthVerify(z);
  const ZanthDamageReport report = ZanthDamage(z);
  if (!report.damaged) return {};
  const std::string reason(report.reason, strnlen(report.reason, sizeof report.reason));
  return name + " is damaged (" + reason + "); " + std::to_string(report.playableFrames) +
         (report.playableFrames == 1 ? " frame" : " frames") + " recovered.";
}

ZantherDamage ZantherDamageOf(const std::string& path) {
  ZanthHandle z(ZanthOpen(path.c_str(), kZanthOpenSalvage));
  ZantherDamage d;
  if (!z) {
    // Not one frame is whole, or not even the tables are.
    d.damaged = true;
    d.warning = path + " is damaged (" + kNothingPlayable + "); 0 frames recovered.";
    return d;
  }
  d.warning = VerifyZantherFile(z.get(), path);
  d.damaged = !d.warning.empty();
  d.playableFrames = z->header.frameCount;
  return d;
}

}  // namespace qel
