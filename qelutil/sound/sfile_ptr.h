#pragma once
// Owns a sound reader: closes it when it goes out of scope.
//   qel::sound::SFilePtr s(qel::sound::SFileOpen("voice.wav", settings, progress));

#include <memory>

#include "qelutil/sound/sound_reader.h"

namespace qel::sound {

struct SFileCloser {
  void operator()(SFile* file) const { SFileClose(file); }
};
using SFilePtr = std::unique_ptr<SFile, SFileCloser>;

}  // namespace qel::sound
