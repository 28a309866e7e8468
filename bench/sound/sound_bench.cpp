// Decoding speed of the sound chunk codecs: one second of sound per run.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "decoder/sound_dpcm.h"
#include "decoder/transform_audio.h"
#include "tests/support/transform_reference.h"

namespace {

using zanth::test::BitWriter;
using zanth::test::TestTree;

// One second of 22050 Hz 16-bit stereo with small deltas, coded with a tree
// of 64 values around 0 (codes of 6 bits) for every byte.
std::vector<uint8_t> DpcmSecond(uint32_t& decodedLength) {
  std::vector<TestTree::Leaf> leaves;
  // Symbols 0..31 and 224..255, each with a 6-bit code; 64 codes of 6 bits fill the tree exactly.
  for (int i = 0; i < 64; ++i) leaves.push_back({static_cast<uint8_t>(i < 32 ? i : 256 - 64 + i), 6});
  const TestTree tree(leaves);
  BitWriter out;
  // Writes three set bits, then four copies of the tree, each preceded by a clear bit, then 32
  // zero bits.
  out.Put(0b111, 3);
  for (int t = 0; t < 4; ++t) {
    out.PutBit(0);
    tree.Write(out);
  }
  out.Put(0, 32);
  std::mt19937 rng(1);
  const int frames = 22050;
  // Starts at frame 1, so 22049 frames are coded. Each channel gets a low byte drawn from the
  // tree's symbols and a high byte of 0.
  for (int f = 1; f < frames; ++f) {
    for (int c = 0; c < 2; ++c) {
      const uint8_t low = static_cast<uint8_t>(rng() % 64 < 32 ? rng() % 32 : 256 - 32 + rng() % 32);
      tree.Encode(out, low);
      tree.Encode(out, 0);
    }
  }
  // 22050 frames of 2 channels at 2 bytes each give 88200 decoded bytes.
  decodedLength = frames * 4;
  return out.bytes();
}

void BM_DpcmStereo16(benchmark::State& state) {
  uint32_t length = 0;
  const std::vector<uint8_t> payload = DpcmSecond(length);
  // Decoding starts 1000 bytes into a 131072-byte ring, which leaves room for all 88200 bytes.
  std::vector<uint8_t> ring(131072);
  for (auto _ : state) {
    bool ok = zanth::DpcmDecode(payload.data(), payload.size(), length, ring.data(), ring.data() + ring.size(),
                                ring.data() + 1000);
    if (!ok) state.SkipWithError("payload did not decode");
  }
  // Throughput counts decoded bytes, not payload bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_DpcmStereo16);

void BM_Transform(benchmark::State& state) {
  // The argument selects the variant: 0 for Fourier, 1 for cosine.
  const zanth::test::TransformTrack track{44100, 2, state.range(0) != 0};
  std::mt19937 rng(2);
  BitWriter out;
  const int blocks = 24;  // a little over a second
  for (int b = 0; b < blocks; ++b) zanth::test::WriteBlock(track, zanth::test::RandomBlock(track, rng), out);
  const uint32_t length = blocks * track.DeliveredBytes();
  std::vector<uint8_t> ring(262144);
  for (auto _ : state) {
    // Creating and freeing the decoder is excluded from the timing, so only the decode of the 24
    // blocks is measured.
    state.PauseTiming();
    zanth::TransformDecoder* d = zanth::TransformDecoderCreate(
        track.rate, track.channels, track.cosine ? zanth::TransformVariant::kCosine : zanth::TransformVariant::kFourier);
    state.ResumeTiming();
    bool ok = zanth::TransformDecodeChunk(d, out.bytes().data(), out.bytes().size(), length, ring.data(),
                                          ring.data() + ring.size(), ring.data());
    if (!ok) state.SkipWithError("payload did not decode");
    state.PauseTiming();
    zanth::TransformDecoderFree(d);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_Transform)->Arg(0)->Arg(1)->ArgName("cosine");

}  // namespace
