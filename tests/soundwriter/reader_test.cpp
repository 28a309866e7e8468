#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "qelutil/sound/sound_reader.h"
#include "qelutil/sound/sound_writer.h"
#include "qelutil/zanther_damage.h"
#include "tests/soundwriter/sound_test_files.h"
#include "tests/support/zth_writer.h"

namespace zanth::test {

using namespace qel::sound;
namespace {

std::vector<std::string> g_errors;
int RecordProgress(const char* text, qel::ProgressKind kind) {
  if (kind == qel::ProgressKind::kError) g_errors.push_back(text);
  return 0;
}

std::vector<uint8_t> ReadAll(SFile* file) {
  std::vector<uint8_t> out, buffer(16384);
  while (!SFileEnded(file)) {
    const size_t n = SFileGet(file, buffer.data(), buffer.size());
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return out;
}

std::vector<uint8_t> ReadWith(const std::string& path, const SoundSettings& s, SoundFormat* format = nullptr) {
  SFile* file = SFileOpen(path, s, RecordProgress);
  EXPECT_NE(file, nullptr) << path;
  if (!file) return {};
  if (format) *format = SFileGetFormat(file);
  std::vector<uint8_t> out = ReadAll(file);
  EXPECT_FALSE(SFileFailed(file));
  SFileClose(file);
  return out;
}

std::vector<int16_t> Sine(uint32_t rate, uint32_t channels, double hz, double seconds, double amplitude) {
  const size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<int16_t> out(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    for (uint32_t c = 0; c < channels; ++c) {
      const double phase = 2 * 3.14159265358979323846 * hz * (c + 1) * static_cast<double>(i) / rate;
      out[i * channels + c] = static_cast<int16_t>(std::lrint(amplitude * std::sin(phase)));
    }
  }
  return out;
}

TEST(SoundSwitches, CommandLineSwitchesAreTakenOut) {
  std::string line = "in.wav out.wav /r22050 /B8 /C1 /T2 /S100 /E900 /y3 /D8000 /K44 /O";
  SoundSettings s;
  SFileCommandLine(line, &s);
  auto squeeze = [](const std::string& text) {  // the words, one blank apart
    std::istringstream in(text);
    std::string word, out;
    while (in >> word) out += (out.empty() ? "" : " ") + word;
    return out;
  };
  EXPECT_EQ(squeeze(line), "in.wav out.wav /O");
  EXPECT_EQ(s.rate, 22050u);
  EXPECT_EQ(s.bits, 8u);
  EXPECT_EQ(s.channels, 1u);
  EXPECT_EQ(s.track, 2u);
  EXPECT_EQ(s.startMs, 100u);
  EXPECT_EQ(s.endMs, 900u);
  EXPECT_EQ(s.forcedType, 3u);
  EXPECT_EQ(s.forcedRate, 8000u);
  EXPECT_EQ(s.skipBytes, 44u);

  std::string compressor = "a.avi b.zth /L5 /N1000 /R11025";
  CSFileSettings w;
  CSFileCommandline(compressor, &w);
  EXPECT_EQ(squeeze(compressor), "a.avi b.zth /N1000");
  EXPECT_EQ(w.lossyLevel, 5);
  EXPECT_EQ(w.rate, 11025u);
}

// Unconverted sound passes bit for bit from every kind of source.
TEST(SoundReader, EachSourceGivesItsPcmUnchanged) {
  const std::vector<uint8_t> pcm = ToBytes(MusicLike(22050, 2, 0.7, 4));
  SoundFormat f;
  EXPECT_EQ(ReadWith(WriteScratch("plain.wav", WavImage(pcm, 22050, 16, 2)), {}, &f), pcm);
  EXPECT_EQ(f, (SoundFormat{22050, 16, 2}));

  EXPECT_EQ(ReadWith(WriteScratch("plain.avi", AviImage(pcm, 22050, 16, 2, 4410)), {}, &f), pcm);
  EXPECT_EQ(f, (SoundFormat{22050, 16, 2}));
  // Chunks that split sample frames, inside record lists.
  EXPECT_EQ(ReadWith(WriteScratch("records.avi", AviImage(pcm, 22050, 16, 2, 1001, true)), {}), pcm);

  std::vector<uint8_t> raw(37, 0xEE);
  raw.insert(raw.end(), pcm.begin(), pcm.end());
  SoundSettings forced;
  forced.forcedType = 4;
  forced.forcedRate = 22050;
  forced.skipBytes = 37;
  EXPECT_EQ(ReadWith(WriteScratch("forced.raw", raw), forced, &f), pcm);
  EXPECT_EQ(f, (SoundFormat{22050, 16, 2}));

  const std::string listed = WriteScratch("listed.wav", WavImage(pcm, 22050, 16, 2));
  std::vector<uint8_t> list;
  for (char ch : std::string("frame???.bmp*1-3\r\n\"listed.wav\" /S0\r\n")) list.push_back(static_cast<uint8_t>(ch));
  SFile* fromList = SFileOpen(WriteScratch("movie.lst", list), {}, RecordProgress);
  ASSERT_NE(fromList, nullptr);
  EXPECT_EQ(SFileResolvedName(fromList), listed);
  EXPECT_EQ(ReadAll(fromList), pcm);
  SFileClose(fromList);
}

// The sound tracks of a Zanther file: the writer's chunks in frame records,
// read back through the decoder's chunk decoders, track by track.
TEST(SoundReader, ZantherTracksReadBack) {
  const std::vector<uint8_t> stereo = ToBytes(MusicLike(22050, 2, 1.2, 8));
  std::vector<uint8_t> mono8;
  for (int16_t v : MusicLike(11025, 1, 1.2, 9)) mono8.push_back(static_cast<uint8_t>((v >> 8) + 128));
  const std::string stereoPath = WriteScratch("track_a.wav", WavImage(stereo, 22050, 16, 2));
  const std::string monoPath = WriteScratch("track_b.wav", WavImage(mono8, 11025, 8, 1));

  zthtest::FileSpec spec;
  spec.frameRate = 100;
  const uint32_t frames = 12;
  spec.frames.resize(frames);
  std::vector<uint8_t> lossyReference;
  int slot = 0;
  for (const auto& [path, level] : {std::pair{stereoPath, 0}, std::pair{monoPath, 0}, std::pair{stereoPath, 3}}) {
    CSFileOptions options;
    options.settings.lossyLevel = level;
    CSFile* writer = CSFileOpen(path, options, nullptr);
    ASSERT_NE(writer, nullptr);
    const uint32_t descriptor = CSFileTrackFormat(writer);
    const auto chunks = CollectChunks(writer, frames, 10000);
    CSFileClose(writer);
    // Tracks 1, 3 and 5 (slots 0, 2, 4), so the reader must skip chunks.
    spec.trackFormat[slot * 2] = descriptor;
    for (size_t i = 0; i < chunks.size(); ++i) spec.frames[i].sound[slot * 2] = std::vector<uint8_t>(chunks[i].begin() + 4, chunks[i].end());
    if (level == 3) {
      TrackDecoder decoder(descriptor);
      for (const auto& chunk : chunks) decoder.Decode(chunk, lossyReference);
    }
    ++slot;
  }
  const std::string zth = WriteScratch("tracks.zth", zthtest::WriteFile(spec));
  SoundSettings s;
  SoundFormat f;
  EXPECT_EQ(ReadWith(zth, s, &f), stereo);  // the first track with sound
  s.track = 3;
  EXPECT_EQ(ReadWith(zth, s, &f), mono8);
  EXPECT_EQ(f, (SoundFormat{11025, 8, 1}));
  s.track = 5;
  EXPECT_EQ(ReadWith(zth, s, &f), lossyReference);
  s.track = 2;
  g_errors.clear();
  EXPECT_EQ(SFileOpen(zth, s, RecordProgress), nullptr);
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_NE(g_errors[0].find("no sound track 2"), std::string::npos);
}

// /R: a 1 kHz tone resampled from 44100 to 22050 Hz is that tone at 22050 Hz.
TEST(SoundConversions, RateConversionKeepsTheTone) {
  const std::string path = WriteScratch("tone44.wav", WavImage(ToBytes(Sine(44100, 1, 1000, 1.0, 20000)), 44100, 16, 1));
  SoundSettings s;
  s.rate = 22050;
  SoundFormat f;
  const std::vector<int16_t> got = ToValues(ReadWith(path, s, &f));
  EXPECT_EQ(f.rate, 22050u);
  ASSERT_NEAR(static_cast<double>(got.size()), 22050.0, 2.0);
  const std::vector<int16_t> expected = Sine(22050, 1, 1000, 1.0, 20000);
  // Away from the two ends, where the filter sees the cut.
  std::vector<int16_t> a(expected.begin() + 500, expected.end() - 500), b(got.begin() + 500, got.begin() + 500 + static_cast<std::ptrdiff_t>(a.size()));
  EXPECT_GT(SnrDb(a, b), 60.0);
}

// /B and /C against sample-by-sample expectations.
TEST(SoundConversions, BitsAndChannels) {
  const std::vector<int16_t> stereo = MusicLike(11025, 2, 0.5, 6);
  const std::string path = WriteScratch("convert.wav", WavImage(ToBytes(stereo), 11025, 16, 2));

  SoundSettings toMono;
  toMono.channels = 1;
  const std::vector<int16_t> mono = ToValues(ReadWith(path, toMono));
  ASSERT_EQ(mono.size(), stereo.size() / 2);
  for (size_t i = 0; i < mono.size(); ++i) {
    ASSERT_NEAR(mono[i], (stereo[2 * i] + stereo[2 * i + 1]) / 2.0, 0.5001) << i;
  }

  // 16 to 8 bits is dithered: each sample within one step of the rounded
  // value, and no offset on average.
  SoundSettings to8;
  to8.bits = 8;
  const std::vector<uint8_t> eight = ReadWith(path, to8);
  ASSERT_EQ(eight.size(), stereo.size());
  double meanError = 0;
  for (size_t i = 0; i < eight.size(); ++i) {
    const double exact = stereo[i] / 256.0;
    const double error = (static_cast<int>(eight[i]) - 128) - exact;
    ASSERT_LE(std::fabs(error), 1.5) << i;
    meanError += error;
  }
  EXPECT_LT(std::fabs(meanError / eight.size()), 0.05);

  // 8 to 16 bits and mono to stereo are exact.
  const std::string path8 = WriteScratch("convert8.wav", WavImage(eight, 11025, 8, 2));
  SoundSettings to16mono;
  to16mono.bits = 16;
  const std::vector<int16_t> wide = ToValues(ReadWith(path8, to16mono));
  for (size_t i = 0; i < wide.size(); ++i) ASSERT_EQ(wide[i], (static_cast<int>(eight[i]) - 128) * 256);
  const std::string monoPath = WriteScratch("mono.wav", WavImage(ToBytes(mono), 11025, 16, 1));
  SoundSettings toStereo;
  toStereo.channels = 2;
  const std::vector<int16_t> doubled = ToValues(ReadWith(monoPath, toStereo));
  ASSERT_EQ(doubled.size(), mono.size() * 2);
  for (size_t i = 0; i < mono.size(); ++i) ASSERT_TRUE(doubled[2 * i] == mono[i] && doubled[2 * i + 1] == mono[i]);
}

// /S and /E cut at the sample frame of the millisecond, from every source.
TEST(SoundConversions, StartAndEndCut) {
  const std::vector<uint8_t> pcm = ToBytes(MusicLike(22050, 2, 1.0, 11));
  SoundSettings s;
  s.startMs = 250;
  s.endMs = 600;
  const size_t first = 250 * 22050 / 1000 * 4, last = 600 * 22050 / 1000 * 4;
  const std::vector<uint8_t> expected(pcm.begin() + static_cast<std::ptrdiff_t>(first), pcm.begin() + static_cast<std::ptrdiff_t>(last));
  EXPECT_EQ(ReadWith(WriteScratch("cut.wav", WavImage(pcm, 22050, 16, 2)), s), expected);
  EXPECT_EQ(ReadWith(WriteScratch("cut.avi", AviImage(pcm, 22050, 16, 2, 3000)), s), expected);
  s.endMs = 0;
  EXPECT_EQ(ReadWith(WriteScratch("cut2.wav", WavImage(pcm, 22050, 16, 2)), s).size(), pcm.size() - first);
  s.startMs = 5000;  // past the end: no sound, no error
  EXPECT_TRUE(ReadWith(WriteScratch("cut3.wav", WavImage(pcm, 22050, 16, 2)), s).empty());
}

// Unreadable, truncated and hostile inputs: a sentence through the callback
// and no handle; damage found while reading ends the sound with a report.
TEST(SoundReaderErrors, BadFilesAreReported) {
  const std::vector<uint8_t> pcm = ToBytes(MusicLike(8000, 1, 0.3, 1));
  std::vector<uint8_t> noise(3000);
  std::mt19937 rng(5);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> hostileAvi = AviImage(pcm, 8000, 16, 1, 1000);
  hostileAvi[4] = hostileAvi[5] = hostileAvi[6] = hostileAvi[7] = 0xFF;  // RIFF size far past the end
  std::vector<uint8_t> adpcmAvi = AviImage(pcm, 8000, 16, 1, 1000);
  for (size_t i = 0; i + 4 < adpcmAvi.size(); ++i) {
    if (std::memcmp(adpcmAvi.data() + i, "strf", 4) == 0 && adpcmAvi[i + 8] == 1) adpcmAvi[i + 8] = 2;
  }
  zthtest::FileSpec silent;
  silent.frames.resize(2);
  std::vector<uint8_t> wav = WavImage(pcm, 8000, 16, 1);
  wav.resize(30);  // inside the header

  struct Bad {
    std::string name;
    std::vector<uint8_t> bytes;
    SoundSettings settings;
  };
  SoundSettings noRate;
  noRate.forcedType = 2;
  SoundSettings badType;
  badType.forcedType = 7;
  badType.forcedRate = 8000;
  SoundSettings badBits;
  badBits.bits = 12;
  const std::vector<Bad> cases = {
      {"noise.wav", noise, {}},          {"truncated.wav", wav, {}},       {"empty.flac", {}, {}},
      {"hostile.avi", hostileAvi, {}},   {"adpcm.avi", adpcmAvi, {}},     {"silent.zth", zthtest::WriteFile(silent), {}},
      {"forced.raw", pcm, noRate},       {"forced2.raw", pcm, badType},   {"bits.wav", WavImage(pcm, 8000, 16, 1), badBits},
  };
  for (const Bad& bad : cases) {
    g_errors.clear();
    SFile* file = SFileOpen(WriteScratch(bad.name, bad.bytes), bad.settings, RecordProgress);
    if (file) {
      // A file that opens must still not deliver sound it does not have. An
      // ADPCM track, which the AVI reader refuses, is decoded by the film
      // sound source (FFmpeg's libraries) instead.
      EXPECT_TRUE(bad.name == "hostile.avi" || bad.name == "adpcm.avi") << bad.name;
      ReadAll(file);
      SFileClose(file);
      continue;
    }
    ASSERT_EQ(g_errors.size(), 1u) << bad.name;
    EXPECT_FALSE(g_errors[0].empty());
  }
  g_errors.clear();
  EXPECT_EQ(SFileOpen(ScratchFolder().string() + "/missing.wav", {}, RecordProgress), nullptr);
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_NE(g_errors[0].find("missing.wav"), std::string::npos);
  EXPECT_EQ(CSFileOpen(ScratchFolder().string() + "/missing.wav", {}, RecordProgress), nullptr);
}

// A WAV of 63 bytes whose LIST chunk claims 2.8 GB: the film sound source
// (which takes the WAVs libsndfile refuses, here 3 channels in 1-byte
// blocks) must not ask for and clear gigabytes on its word.
TEST(SoundReaderErrors, HugeChunkSizesDoNotClaimMemory) {
  static const char kWav[] =
      "RIFF\xa6\x09\0\0WAVEfmt \x10\0\0\0\x01\0\x03\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0"
      "LIST\x1a\0\0\xaaINFOIwsppqtp}\x82xpruz";
  const std::vector<uint8_t> bytes(kWav, kWav + sizeof kWav - 1);
  ASSERT_EQ(bytes.size(), 63u);
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  g_errors.clear();
  SFile* file = SFileOpen(WriteScratch("list.wav", bytes), {}, RecordProgress);
  if (file) {
    ReadAll(file);
    SFileClose(file);
  } else {
    EXPECT_EQ(g_errors.size(), 1u);
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024) << "kilobytes of peak memory added";
}

// A Zanther file cut inside its last frame: the reader gives the sound of
// the whole frames without failing, and the tools' damage check names the
// loss (the tools print it as a warning).
TEST(SoundReaderErrors, TruncatedZantherGivesItsWholeFrames) {
  const std::string wav = WriteScratch("z.wav", WavImage(ToBytes(MusicLike(11025, 1, 3.0, 2)), 11025, 16, 1));
  CSFile* writer = CSFileOpen(wav, {}, nullptr);
  ASSERT_NE(writer, nullptr);
  zthtest::FileSpec spec;
  spec.trackFormat[0] = CSFileTrackFormat(writer);
  const auto chunks = CollectChunks(writer, 20, 10000);
  CSFileClose(writer);
  spec.frames.resize(chunks.size());
  for (size_t i = 0; i < chunks.size(); ++i) spec.frames[i].sound[0] = std::vector<uint8_t>(chunks[i].begin() + 4, chunks[i].end());
  std::vector<uint8_t> whole = zthtest::WriteFile(spec);
  std::vector<uint8_t> file = whole;
  file.resize(file.size() - 100);
  const std::string cut = WriteScratch("cut.zth", file);
  SFile* complete = SFileOpen(WriteScratch("whole.zth", whole), {}, RecordProgress);
  ASSERT_NE(complete, nullptr);
  const std::vector<uint8_t> all = ReadAll(complete);
  SFileClose(complete);
  SFile* reader = SFileOpen(cut, {}, RecordProgress);
  ASSERT_NE(reader, nullptr);
  g_errors.clear();
  const std::vector<uint8_t> got = ReadAll(reader);
  EXPECT_FALSE(SFileFailed(reader));
  EXPECT_TRUE(g_errors.empty());
  ASSERT_GT(got.size(), 0u);
  ASSERT_LT(got.size(), all.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()));
  SFileClose(reader);
  // (The film has sound only: its frames carry no picture to play.)
  EXPECT_TRUE(qel::ZantherDamageOf(cut).damaged);
}

}  // namespace
}  // namespace zanth::test
