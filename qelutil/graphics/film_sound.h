#pragma once
// The sound a film writer (.mkv .mp4 .webm) carries: 16-bit interleaved PCM,
// pulled as the frames are written and to its end when the film is finished.
// `read` returns the sample frames delivered (0 at the end); `failed` tells
// whether the end was an error. Whoever feeds it (qelutil/films/ hands it the
// sound reader's output) keeps what the functions use alive until the writer
// is closed.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qel::graphics {

struct FilmSound {
  uint32_t rate = 0;
  uint32_t channels = 0;
  std::function<size_t(int16_t* out, size_t frames)> read;
  std::function<bool()> failed;
};

}  // namespace qel::graphics
