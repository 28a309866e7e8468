#pragma once
// Owns a sound-chunk writer: closes it when it goes out of scope.
//   qel::sound::CSFilePtr track(qel::sound::CSFileOpen("voice.wav", options, progress));

#include <memory>

#include "qelutil/sound/sound_writer.h"

namespace qel::sound {

struct CSFileCloser {
  void operator()(CSFile* file) const { CSFileClose(file); }
};
using CSFilePtr = std::unique_ptr<CSFile, CSFileCloser>;

}  // namespace qel::sound
