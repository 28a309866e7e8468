// Scripted input files: any bytes parse without crashing; every kept event
// is well formed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/scripted_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const platform::EventScript s = platform::ParseEventScript(std::string_view(reinterpret_cast<const char*>(data), size));
  uint32_t last = 0;
  for (const platform::ScriptedEvent& e : s.events) {
    if (e.atMs < last) std::abort();  // delivered in time order
    last = e.atMs;
    if (e.button != 1 && e.button != 2) std::abort();
  }
  return 0;
}
