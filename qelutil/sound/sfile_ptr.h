#pragma once
// Owns a sound reader: closes it when it goes out of scope.
//   zanth::SFilePtr s(zanth::SFileOpen("voice.wav", settings, progress));

#include <memory>

#include "qelutil/sound/sound_reader.h"

namespace zanth {

struct SFileCloser {
  void operator()(SFile* file) const { SFileClose(file); }
};
using SFilePtr = std::unique_ptr<SFile, SFileCloser>;

}  // namespace zanth
