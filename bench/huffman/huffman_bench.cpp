// The Huffman encoder of 16-bit values: counting, building and writing the
// tree, and writing codes; and what the recent-value slots save against a
// plain Huffman code of the same values, measured in the same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "qelutil/huffman.h"
#include "qelutil/huffman_code.h"
#include "qelutil/qel_file.h"

namespace {

// Symbols shaped like video symbols: a skewed alphabet of `distinct` values,
// where a third of the symbols repeat one of the last three values.
std::vector<uint16_t> MakeSymbols(size_t count, uint32_t distinct) {
  std::mt19937 rng(1);
  std::vector<uint16_t> out;
  out.reserve(count);
  uint16_t recent[3] = {0, 0, 0};
  for (size_t i = 0; i < count; ++i) {
    uint16_t v;
    if (rng() % 3 == 0) {
      v = recent[rng() % 3];
    } else {
      const double u = std::generate_canonical<double, 32>(rng);
      v = static_cast<uint16_t>(static_cast<uint32_t>(std::pow(u, 3.0) * distinct) * 40503u);
    }
    if (v != recent[0]) {
      recent[2] = recent[1];
      recent[1] = recent[0];
      recent[0] = v;
    }
    out.push_back(v);
  }
  return out;
}

constexpr size_t kSymbols = 1 << 20;
constexpr size_t kFrame = 4096;  // symbols per frame between slot resets

void Count(qel::Huff* h, const std::vector<uint16_t>& symbols) {
  qel::HuffInitStats(h);
  for (size_t i = 0; i < symbols.size(); ++i) {
    qel::HuffAddStat(h, symbols[i]);
    if ((i + 1) % kFrame == 0) qel::HuffInitLasts(h);
  }
}

void BM_HuffAddStat(benchmark::State& state) {
  const auto symbols = MakeSymbols(kSymbols, 4096);
  qel::HuffPtr h(qel::HuffOpen(0));
  for (auto _ : state) Count(h.get(), symbols);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * symbols.size()));
}
BENCHMARK(BM_HuffAddStat)->Unit(benchmark::kMillisecond);

void BM_HuffStartEncode(benchmark::State& state) {
  const auto symbols = MakeSymbols(kSymbols, static_cast<uint32_t>(state.range(0)));
  qel::HuffPtr h(qel::HuffOpen(0));
  Count(h.get(), symbols);
  qel::QelFilePtr out(qel::QelFileCreate(0, "/dev/null"));
  qel::HuffSetOutput(h.get(), out.get());
  for (auto _ : state) benchmark::DoNotOptimize(qel::HuffStartEncode(h.get()));
  // Against a plain Huffman code of the same values (no slots, tree not counted).
  std::vector<uint64_t> counts(65536, 0);
  for (uint16_t v : symbols) ++counts[v];
  std::vector<uint64_t> weights;
  for (uint64_t c : counts)
    if (c) weights.push_back(c);
  const std::vector<int> lengths = qel::HuffmanLengths(weights, 32);
  double plain = 0;
  for (size_t i = 0; i < weights.size(); ++i) plain += static_cast<double>(weights[i]) * lengths[i];
  const double withSlots = static_cast<double>(qel::HuffPlannedCodeBits(h.get()));
  state.counters["bits_per_symbol"] = withSlots / static_cast<double>(symbols.size());
  state.counters["plain_bits_per_symbol"] = plain / static_cast<double>(symbols.size());
  state.counters["slots_vs_plain"] = withSlots / plain;
  state.counters["tree_bits"] = static_cast<double>(qel::HuffTreeBits(h.get()));
}
BENCHMARK(BM_HuffStartEncode)->Arg(256)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_HuffEncode(benchmark::State& state) {
  const auto symbols = MakeSymbols(kSymbols, 4096);
  qel::HuffPtr h(qel::HuffOpen(0));
  Count(h.get(), symbols);
  qel::QelFilePtr out(qel::QelFileCreate(0, "/dev/null"));
  qel::HuffSetOutput(h.get(), out.get());
  qel::HuffStartEncode(h.get());
  for (auto _ : state) {
    qel::HuffInitLasts(h.get());
    for (size_t i = 0; i < symbols.size(); ++i) {
      qel::HuffEncode(h.get(), symbols[i]);
      if ((i + 1) % kFrame == 0) qel::HuffInitLasts(h.get());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * symbols.size()));
}
BENCHMARK(BM_HuffEncode)->Unit(benchmark::kMillisecond);

}  // namespace
