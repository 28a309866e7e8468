// Writes the benchmark's clips as flics, for profiling the compressor by hand:
//   bench_compressor_clips <folder> [photo]
#include <cstdio>
#include <string>

#include "bench/compressor/clips.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_compressor_clips <folder> [photo]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string photo = argc > 2 ? argv[2] : "/usr/share/backgrounds/Dragonfly_by_Bolly.jpg";
  for (int size : {320, 640}) {
    const int h = size * 3 / 4;
    zbench::WriteClip(zbench::MakePanClip(photo, size, h, 60), folder + "/pan" + std::to_string(size) + ".flc", 30);
    zbench::WriteClip(zbench::MakeCartoonClip(size, h, 60), folder + "/cartoon" + std::to_string(size) + ".flc", 30);
  }
  return 0;
}
