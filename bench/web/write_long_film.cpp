// Writes the seek benchmark's long film (bench/seek/long_film.h) for the
// page's seek benchmark (bench/web/bench_seek_web.sh): 640x480 at 15 frames
// a second, ten minutes unless given, with a restart point at the start of
// every cycle when asked.
//
//   bench_web_long_film OUT.zth [MINUTES] [--restart-points]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "bench/seek/long_film.h"

int main(int argc, char** argv) {
  bench::LongFilmSpec spec;
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--restart-points") == 0) spec.restartPoints = true;
    else if (!out) out = argv[i];
    else spec.frames = static_cast<uint32_t>(std::atof(argv[i]) * 60 * 15);
  }
  if (!out || spec.frames < spec.cycleFrames) {
    std::fprintf(stderr, "usage: bench_web_long_film OUT.zth [MINUTES (at least 1/3)] [--restart-points]\n");
    return 2;
  }
  const std::vector<uint8_t> film = bench::MakeLongFilm(spec);
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(film.data()), static_cast<std::streamsize>(film.size()));
  if (!file) {
    std::fprintf(stderr, "bench_web_long_film: cannot write %s\n", out);
    return 1;
  }
  std::printf("%s: %u frames of %ux%u%s, %zu bytes\n", out, spec.frames, spec.width, spec.height,
              spec.restartPoints ? " with restart points" : "", film.size());
  return 0;
}
