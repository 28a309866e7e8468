// Text on the screen: a page of 30 lines of 40 characters written line by
// line as TEXT writes it (read the screen under the line, draw the glyphs,
// put the line back and convert it for the window), beside putting the same
// already drawn page on the screen line by line, the cost every screen
// command pays anyway.
//
//   build/release/bench/text/bench_text

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/font.h"
#include "display/surface.h"
#include "display/text_output.h"
#include "display/window.h"

namespace {

constexpr int kLines = 30, kColumns = 40;

std::vector<std::string> Page() {
  std::vector<std::string> lines;
  for (int l = 0; l < kLines; ++l) {
    std::string line;
    for (int c = 0; c < kColumns; ++c) line += char(32 + (l * 7 + c * 13) % 144);
    lines.push_back(line);
  }
  return lines;
}

void OpenScreen() {
  setenv("ZANTH_HEADLESS", "1", 1);
  zanth::ResetDisplayState();
  zanth::OpenGraphicsScreen(kColumns * 8, kLines * 16);
}

void BM_PrintTextPage(benchmark::State& state) {
  OpenScreen();
  const std::vector<std::string> page = Page();
  zanth::TextOutput().transparent = uint8_t(state.range(0));  // 0x80 draws both colours, 0 only the strokes
  for (auto _ : state) {
    zanth::TextOutput().x = zanth::TextOutput().y = 0;
    for (const std::string& line : page) {
      zanth::PrintText(line);
      zanth::PrintText("\n");
    }
    zanth::PresentScreen();
  }
  state.SetItemsProcessed(state.iterations() * kLines * kColumns);
  zanth::ResetDisplayState();
}
BENCHMARK(BM_PrintTextPage)->Arg(0x80)->Arg(0)->ArgName("trans");

void BM_PutDrawnPage(benchmark::State& state) {
  OpenScreen();
  const uint32_t w = kColumns * 8, h = 16;
  std::vector<uint8_t> line(size_t(w) * h, 7);
  for (auto _ : state) {
    for (int l = 0; l < kLines; ++l) zanth::PutScreenImage(line.data(), 0, 0, w, h, w, 0, uint32_t(l * 16));
    zanth::PresentScreen();
  }
  state.SetItemsProcessed(state.iterations() * kLines * kColumns);
  zanth::ResetDisplayState();
}
BENCHMARK(BM_PutDrawnPage);

}  // namespace

BENCHMARK_MAIN();
