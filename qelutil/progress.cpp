/*
 * Keeps the process-wide stop flag and the standard progress routine. The signal handler and
 * RequestStop only store true into an atomic flag. StandardProgress sets the same flag for stop
 * and error kinds, and throttles update text with a shared timestamp.
 */
#include "qelutil/progress.h"

#include <atomic>

#include "platform/process.h"
#include "qelutil/console.h"
#include "qelutil/status.h"

namespace qel {
namespace {

std::atomic<bool> stopFlag{false};
// A signal handler may touch only lock-free atomics, so the build fails where this flag would need
// a lock.
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

// Only sets the flag: everything else waits for the run to notice it.
extern "C" void OnStopSignal(int) { stopFlag.store(true); }

}  // namespace

bool StopRequested() { return stopFlag.load(); }
void RequestStop() { stopFlag.store(true); }
void ClearStop() { stopFlag.store(false); }

void InstallStopHandler() {
  platform::OnStopSignals(OnStopSignal);
}

bool StandardProgress(std::string_view text, ProgressKind kind) {
  // Shared by all threads. kStatus resets it, so an update within 250 ms of a status does not
  // overwrite it: a status at 1000 ms hides an update at 1100 ms but not one at 1250 ms.
  static std::atomic<uint64_t> lastShownMs{0};
  switch (kind) {
    case ProgressKind::kStop:
      RequestStop();
      break;
    case ProgressKind::kError:
      StatusMessage(text, MessageKind::kError);
      RequestStop();
      break;
    case ProgressKind::kStatus:
      StatusSet(text, true);
      lastShownMs = CurrentConsole().clockMs();
      break;
    default: {
      const uint64_t now = CurrentConsole().clockMs();
      if (now - lastShownMs >= 250) {
        StatusSet(text, false);
        lastShownMs = now;
      }
      break;
    }
  }
  return StatusPoll();
}

int StandardProgressRoutine(const char* text, ProgressKind kind) {
  return StandardProgress(text ? std::string_view(text) : std::string_view(), kind) ? 1 : 0;
}

}  // namespace qel
