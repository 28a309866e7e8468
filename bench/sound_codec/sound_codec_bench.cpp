// Size and quality of the sound writer beside the common codecs, measured in
// the same run on the same material:
//
//   lossless (/L0) bytes beside `flac -8`;
//   lossy (/L1../L9) bitrate and signal-to-noise ratio beside Vorbis
//   (oggenc/oggdec) and Opus (opusenc/opusdec) at similar bitrates.
//
// Material: music from the neverball-data package (Ogg files, read through
// the sound reader and converted as the compressor would), speech made with
// espeak-ng, and a generated test piece. Each benchmark reports its figures
// as counters: kbps, snr_db, and for lossless ratio_to_flac.
//
// Run: build/release/bench/sound_codec/bench_sound_codec --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "qelutil/sound/sound_reader.h"
#include "qelutil/sound/sound_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/sound_material.h"

namespace {

using namespace zanth;
using namespace qel::sound;
using namespace zanth::test;

constexpr uint32_t kPeriod = 6667;  // 15 frames a second, in 10-us units

const std::filesystem::path& Work() {
  // The folder and its path are statics, created on first use and kept until the program exits.
  static const zthtest::TempDir folder("sound_codec_bench");
  static const std::filesystem::path path = folder.path();
  return path;
}

struct Material {
  std::string wavPath;  // 16-bit PCM WAV of the material
  SoundFormat format;
  std::vector<int16_t> values;
  bool ok = false;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Reads `source` through the sound reader with `settings` into a WAV file.
Material Prepare(const std::string& name, const std::string& source, const SoundSettings& settings) {
  // ok stays false, and wavPath stays empty, when the reader cannot open the source.
  Material m;
  SFile* file = SFileOpen(source, settings, nullptr);
  if (!file) return m;
  m.format = SFileGetFormat(file);
  std::vector<uint8_t> pcm, buffer(65536);
  while (!SFileEnded(file)) {
    const size_t n = SFileGet(file, buffer.data(), buffer.size());
    pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  SFileClose(file);
  m.values = ToValues(pcm);
  m.wavPath = (Work() / (name + ".wav")).string();
  WriteBytes(m.wavPath, WavImage(pcm, m.format.rate, m.format.bits, m.format.channels));
  // The material counts as usable only if the reader delivered at least one byte.
  m.ok = !pcm.empty();
  return m;
}

const std::string kMusicFile = "/usr/share/games/neverball/bgm/track2.ogg";

const Material& GetMaterial(const std::string& name) {
  // Every requested name is cached, including failures and unknown names, so each material is
  // prepared at most once per run.
  static std::map<std::string, Material> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  Material m;
  SoundSettings s;
  s.bits = 16;
  if (name == "music44") {
    // Both music sets take the same 30 seconds of the track; music44 leaves the rate unset.
    s.startMs = 10000;
    s.endMs = 40000;
    m = Prepare(name, kMusicFile, s);
  } else if (name == "music22") {
    s.startMs = 10000;
    s.endMs = 40000;
    s.rate = 22050;
    m = Prepare(name, kMusicFile, s);
  } else if (name == "speech22") {
    const std::string raw = (Work() / "espeak.wav").string();
    const std::string command =
        "espeak-ng -s 150 -w " + raw +
        " \"The quick brown fox jumps over the lazy dog. A sound track travels beside the pictures, one chunk for "
        "every frame, and the player decodes it a second ahead of the picture. Numbers like four thousand and "
        "ninety six, or twenty two thousand and fifty, are read out plainly.\" > /dev/null 2>&1";
    // If espeak-ng is missing or fails, m stays a default Material with ok false.
    if (std::system(command.c_str()) == 0) m = Prepare(name, raw, s);
  } else if (name == "generated22") {
    // Twenty seconds of generated stereo at 22050 Hz go through a WAV file and the reader, so they
    // are converted the same way as the other material.
    const std::vector<int16_t> music = MusicLike(22050, 2, 20.0, 3);
    const std::string path = (Work() / "generated_source.wav").string();
    WriteBytes(path, WavImage(ToBytes(music), 22050, 16, 2));
    m = Prepare(name, path, s);
  }
  return cache.emplace(name, std::move(m)).first->second;
}

// Example: 1,323,000 values of stereo at 22050 Hz give 30 seconds.
double Seconds(const Material& m) { return static_cast<double>(m.values.size()) / m.format.channels / m.format.rate; }

uint64_t FileSize(const std::string& path) {
  std::error_code e;
  const auto size = std::filesystem::file_size(path, e);
  // A missing file counts as 0 bytes.
  return e ? 0 : size;
}

// The decoded file is forced to the original's rate and channel count, so the comparison can match
// samples one for one.
std::vector<int16_t> ReadDecodedWav(const std::string& path, uint32_t rate, uint32_t channels) {
  SoundSettings s;
  s.bits = 16;
  s.rate = rate;
  s.channels = channels;
  SFile* file = SFileOpen(path, s, nullptr);
  if (!file) return {};
  std::vector<uint8_t> pcm, buffer(65536);
  while (!SFileEnded(file)) {
    const size_t n = SFileGet(file, buffer.data(), buffer.size());
    pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  SFileClose(file);
  return ToValues(pcm);
}

// SNR at the best alignment within a few milliseconds: decoders of other
// codecs may shift the sound by their resampler's delay.
double AlignedSnr(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded, uint32_t channels) {
  double best = -100;
  // Shifts from -64 to +64 frames; the offset is in values, so a shift of 3 in stereo compares
  // original[i] with decoded[i+6].
  for (int shift = -64; shift <= 64; ++shift) {
    const ptrdiff_t offset = static_cast<ptrdiff_t>(shift) * channels;
    std::vector<int16_t> a, b;
    // The first 64 frames and the last 128 frames of the shorter signal are left out, and pairs
    // whose shifted index falls outside decoded are skipped.
    const size_t count = std::min(original.size(), decoded.size()) - 128 * channels;
    for (size_t i = 64 * channels; i < count; ++i) {
      const ptrdiff_t j = static_cast<ptrdiff_t>(i) + offset;
      if (j < 0 || static_cast<size_t>(j) >= decoded.size()) continue;
      a.push_back(original[i]);
      b.push_back(decoded[static_cast<size_t>(j)]);
    }
    // Keeps the highest SNR over all shifts, starting from -100 dB.
    best = std::max(best, SnrDb(a, b));
  }
  return best;
}

struct Coded {
  uint64_t bytes = 0;
  std::vector<int16_t> decoded;
};

// The material through the sound writer and back through the decoder.
Coded OurCodec(const Material& m, int level) {
  Coded c;
  CSFileOptions options;
  options.settings.lossyLevel = level;
  CSFile* writer = CSFileOpen(m.wavPath, options, nullptr);
  if (!writer) return c;
  std::vector<std::vector<uint8_t>> chunks;
  // Every chunk the writer emits is copied, because each chunk's bytes are counted and decoded
  // later.
  CSFileSetOutput(writer, [&](const uint8_t* data, size_t size) {
    chunks.emplace_back(data, data + size);
    return true;
  });
  const uint64_t rate = CSFileGetFormat(writer).bytesPerSecond();
  uint64_t given = 0;
  // One call per picture frame: 30 seconds give 3,000,000 / 6667 = 449 whole frames, plus one more
  // for the remainder.
  const uint64_t frames = static_cast<uint64_t>(Seconds(m) * 100000 / kPeriod) + 1;
  // given totals what the writer has accepted so far and is fed back into SpreadAmount for the
  // next frame's amount.
  for (uint64_t frame = 0; frame < frames; ++frame) given += CSFilePut(writer, SpreadAmount(frame, kPeriod, rate, given));
  // The decoder's track format is read while the writer is still open, before CSFileClose.
  TrackDecoder decoder(CSFileTrackFormat(writer));
  CSFileClose(writer);
  std::vector<uint8_t> pcm;
  for (const auto& chunk : chunks) {
    c.bytes += chunk.size();
    decoder.Decode(chunk, pcm);
  }
  c.decoded = ToValues(pcm);
  return c;
}

void Lossless(benchmark::State& state, const std::string& name) {
  const Material& m = GetMaterial(name);
  if (!m.ok) {
    state.SkipWithError("material not available (neverball-data, espeak-ng)");
    return;
  }
  Coded c;
  // Only our encode and decode are timed; the flac run happens outside the loop.
  for (auto _ : state) c = OurCodec(m, 0);
  const std::string flacPath = (Work() / (name + ".flac")).string();
  const std::string command = "flac -8 -f -s -o " + flacPath + " " + m.wavPath;
  const uint64_t flacBytes = std::system(command.c_str()) == 0 ? FileSize(flacPath) : 0;
  // exact is 1 only when the decoded values match the source value for value.
  state.counters["exact"] = c.decoded == m.values ? 1 : 0;
  state.counters["bytes"] = static_cast<double>(c.bytes);
  state.counters["flac_bytes"] = static_cast<double>(flacBytes);
  // A ratio of 0 means flac failed or is not installed.
  state.counters["ratio_to_flac"] = flacBytes ? static_cast<double>(c.bytes) / flacBytes : 0;
  // Example: 1,000,000 bytes over 30 seconds give 8,000,000 / 30 / 1000, about 266.7 kbps.
  state.counters["kbps"] = c.bytes * 8 / Seconds(m) / 1000;
  state.counters["flac_kbps"] = flacBytes * 8 / Seconds(m) / 1000;
}

void Lossy(benchmark::State& state, const std::string& name) {
  const Material& m = GetMaterial(name);
  if (!m.ok) {
    state.SkipWithError("material not available (neverball-data, espeak-ng)");
    return;
  }
  const int level = static_cast<int>(state.range(0));
  Coded c;
  for (auto _ : state) c = OurCodec(m, level);
  state.counters["kbps"] = c.bytes * 8 / Seconds(m) / 1000;
  // Compared without alignment, unlike the external codecs, whose decoders may add a delay.
  state.counters["snr_db"] = SnrDb(m.values, c.decoded);
}

// An external codec at a nominal bitrate (kb/s): encode, decode, compare.
void External(benchmark::State& state, const std::string& name, const std::string& codec) {
  const Material& m = GetMaterial(name);
  if (!m.ok) {
    state.SkipWithError("material not available (neverball-data, espeak-ng)");
    return;
  }
  const std::string kbps = std::to_string(state.range(0));
  // Both the Vorbis and the Opus output files get the .ogg suffix.
  const std::string coded = (Work() / (name + "_" + codec + kbps + ".ogg")).string();
  const std::string decodedPath = (Work() / (name + "_" + codec + kbps + ".wav")).string();
  std::string encode, decode;
  if (codec == "vorbis") {
    encode = "oggenc -Q -b " + kbps + " -o " + coded + " " + m.wavPath;
    decode = "oggdec -Q -o " + decodedPath + " " + coded;
  } else {
    encode = "opusenc --quiet --bitrate " + kbps + " " + m.wavPath + " " + coded;
    // opusdec is asked for the material's own rate.
    decode = "opusdec --quiet --rate " + std::to_string(m.format.rate) + " " + coded + " " + decodedPath;
  }
  bool ok = true;
  // Only the encoder runs in the timed loop; decoding follows once, untimed.
  for (auto _ : state) ok = std::system((encode + " > /dev/null 2>&1").c_str()) == 0;
  if (!ok || std::system((decode + " > /dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError((codec + " tools failed").c_str());
    return;
  }
  const std::vector<int16_t> decoded = ReadDecodedWav(decodedPath, m.format.rate, m.format.channels);
  // The bitrate is the encoded file's size over the material's duration.
  state.counters["kbps"] = FileSize(coded) * 8 / Seconds(m) / 1000;
  state.counters["snr_db"] = AlignedSnr(m.values, decoded, m.format.channels);
}

void Register() {
  // Lossless runs on all four materials; the lossy and external comparisons below leave out
  // music44.
  for (const std::string name : {"music44", "music22", "speech22", "generated22"}) {
    benchmark::RegisterBenchmark(("Lossless/" + name).c_str(), Lossless, name)->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  for (const std::string name : {"music22", "speech22", "generated22"}) {
    // Lossy levels 1 through 9 run as separate benchmarks.
    benchmark::RegisterBenchmark(("Lossy/" + name).c_str(), Lossy, name)->DenseRange(1, 9)->Iterations(1)->Unit(benchmark::kMillisecond);
    for (const std::string codec : {"vorbis", "opus"}) {
      auto* b = benchmark::RegisterBenchmark((codec + "/" + name).c_str(), External, name, codec);
      b->Iterations(1)->Unit(benchmark::kMillisecond);
      // Each external codec runs at six nominal bitrates, given in kb/s.
      for (int kbps : {32, 48, 64, 75, 96, 128}) b->Arg(kbps);
    }
  }
}

// Calls Register while this file's statics are being initialised.
const bool registered = (Register(), true);

}  // namespace
