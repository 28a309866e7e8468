// The cost of confinement on the file layer: opening and reading a title's
// file, and creating and writing a save, trusted and confined (where each name
// is resolved through the title's merged view and the save lands in its
// overlay). The title lies six folders deep; its name is given in another
// letter case, as old scripts do.
//
//   build/release/bench/file_view/bench_file_view

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_view.h"
#include "player/file_layer.h"
#include "player/interpreter.h"
#include "tests/support/temp_dir.h"

namespace {

struct World {
  zthtest::TempDir root{"zanth_bench_view"};
  std::string title;
  World() {
    title = root.path() + "/a/b/c/d/e/Title";
    std::filesystem::create_directories(title + "/Data");
    for (int i = 0; i < 50; ++i) std::ofstream(title + "/Data/file" + std::to_string(i) + ".dat") << "x";
    std::ofstream(title + "/Data/Level1.dat") << std::string(2000, 'x');
  }
};

World& TheWorld() {
  static World world;
  return world;
}

// Runs `body` in the title's folder, confined or not.
template <typename Body>
void InTitle(benchmark::State& state, Body body) {
  World& w = TheWorld();
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(w.title);
  const bool confined = state.range(0) != 0;
  zanth::TitleView& view = zanth::Interp().view;
  if (confined && !view.Confine({w.title, w.root.path() + "/overlay", platform::kDefaultOverlayLimitBytes})) {
    state.SkipWithError("no overlay");
    return;
  }
  for (auto _ : state) body();
  view.End();
  std::filesystem::current_path(previous);
  state.SetLabel(confined ? "confined" : "trusted");
  state.counters["ops/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OpenAndRead(benchmark::State& state) {
  InTitle(state, [] {
    zanth::BufferedFile* f = zanth::FileOpenRead(zanth::kFileBufferBytes, "DATA\\LEVEL1.DAT");
    char buffer[2000];
    benchmark::DoNotOptimize(zanth::FileReadBytes(f, buffer, sizeof buffer));
    zanth::FileClose(f);
  });
}

void BM_CreateAndWrite(benchmark::State& state) {
  InTitle(state, [] {
    zanth::BufferedFile* f = zanth::FileCreate(zanth::kFileBufferBytes, "Data\\SAVE.DAT");
    zanth::FileWriteBytes(f, "level 7\r\n", 9);
    zanth::FileClose(f);
  });
}

BENCHMARK(BM_OpenAndRead)->Arg(0)->Arg(1);
BENCHMARK(BM_CreateAndWrite)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
