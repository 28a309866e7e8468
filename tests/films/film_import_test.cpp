// Films to Zanther files and sound files: inputs made by ffmpeg (a moving
// test pattern with a tone) through ZanthC, Audiox and zthinfo.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/films/film_fixture.h"

namespace {

using namespace filmtest;

constexpr int kWidth = 160, kHeight = 120, kRate = 15, kFrames = 30;

struct Source {
  const char* name;
  std::vector<std::string> codecs;  // ffmpeg's encoder arguments
  int soundRate;                    // the tone's rate (Opus is always 48 kHz)
};

const Source kSources[] = {
    {"clip.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18", "-c:a", "aac", "-b:a", "192k"}, 44100},
    {"clip.webm", {"-c:v", "libvpx-vp9", "-crf", "20", "-b:v", "0", "-deadline", "realtime", "-cpu-used", "8", "-c:a", "libopus", "-b:a", "128k"}, 48000},
    // An AVI of a later codec, which the AVI reader of the old formats refuses, with AC-3 sound.
    {"clip.avi", {"-c:v", "mpeg4", "-q:v", "2", "-c:a", "ac3", "-b:a", "192k"}, 44100},
};

std::string MakeSource(const zthtest::TempDir& dir, const Source& s) {
  const std::string path = dir.File(s.name);
  std::vector<std::string> args{"-f", "lavfi", "-i",
                                "testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                    ":rate=" + std::to_string(kRate) + ":duration=2",
                                "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=" + std::to_string(s.soundRate) + ":duration=2"};
  args.insert(args.end(), s.codecs.begin(), s.codecs.end());
  args.insert(args.end(), {"-shortest", path});
  const auto r = Ffmpeg(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

int32_t HeaderFrameRate(const std::string& zth) {
  const auto bytes = zthtest::ReadBytes(zth);
  if (bytes.size() < 20) return 0;
  return int32_t(uint32_t(bytes[16]) | uint32_t(bytes[17]) << 8 | uint32_t(bytes[18]) << 16 | uint32_t(bytes[19]) << 24);
}

// The frame duration in 10-microsecond units, whichever form the header uses.
int64_t Delay10us(const std::string& zth) {
  const int32_t v = HeaderFrameRate(zth);
  return v > 0 ? int64_t{v} * 100 : -int64_t{v};
}

class FilmImport : public ::testing::TestWithParam<Source> {};

// ZanthC makes a Zanther film with sound in one command: every frame at its
// time, the pictures close to the source's, the sound the source's.
TEST_P(FilmImport, ZanthCMakesAFilmWithSound) {
  REQUIRE_FFMPEG();
  zthtest::TempDir dir("films");
  const std::string input = MakeSource(dir, GetParam());
  const std::string zth = dir.File("clip.zth");
  const auto made = RunTool(ZANTHC_PATH, {input, zth, "/N1500000", "/L0", "/#0"});
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;

  int width = 0, height = 0;
  const auto frames = ZantherFrames(zth, &width, &height);
  ASSERT_EQ(frames.size(), size_t(kFrames));
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  // 15 frames a second: 66.67 ms in the header's 10-microsecond form.
  EXPECT_EQ(HeaderFrameRate(zth), -6667);

  // Each frame is the source's frame of the same time: closer to it than to its neighbours.
  const auto source = FfmpegFrames(input, kWidth, kHeight);
  ASSERT_EQ(source.size(), size_t(kFrames));
  double same = 0, next = 0;
  for (int f = 0; f < kFrames; ++f) {
    const double p = Psnr(frames[size_t(f)], source[size_t(f)]);
    EXPECT_GT(p, 24.0) << "frame " << f;
    same += p;
    if (f + 1 < kFrames) next += Psnr(frames[size_t(f)], source[size_t(f) + 1]);
  }
  EXPECT_GT(same / kFrames, next / (kFrames - 1) + 2.0);

  // The sound (lossless in the film) against ffmpeg's decoding of the source.
  const std::string wav = dir.File("clip.wav");
  ASSERT_EQ(RunTool(AUDIOX_PATH, {zth, wav, "/#0"}).exitCode, 0);
  const zthtest::WavFile w = zthtest::ReadWav(wav);
  EXPECT_EQ(w.rate, uint32_t(GetParam().soundRate));
  EXPECT_EQ(w.channels, 1);
  const auto reference = FfmpegSamples(input);
  const auto got = WavSamples(w);
  ASSERT_GT(got.size(), size_t(GetParam().soundRate));
  EXPECT_NEAR(double(got.size()), double(reference.size()), GetParam().soundRate / double(kRate));
  EXPECT_GT(SnrDb(reference, got), 60.0);
}

// Audiox converts a film's sound with libswresample: rate and channels as asked.
TEST_P(FilmImport, AudioxConvertsTheSound) {
  REQUIRE_FFMPEG();
  zthtest::TempDir dir("films");
  const std::string input = MakeSource(dir, GetParam());
  const std::string wav = dir.File("out.wav");
  const auto r = RunTool(AUDIOX_PATH, {input, wav, "/R22050", "/C2", "/#0"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const zthtest::WavFile w = zthtest::ReadWav(wav);
  EXPECT_EQ(w.rate, 22050u);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.bits, 16);
  const auto got = WavSamples(w);
  EXPECT_NEAR(double(got.size()) / 2, 2 * 22050.0, 22050.0 / kRate);
  // The tone survives the conversion: ffmpeg's own conversion as the reference.
  const auto reference = FfmpegSamples(input, 22050, 2);
  EXPECT_GT(SnrDb(reference, got), 25.0);
}

INSTANTIATE_TEST_SUITE_P(Containers, FilmImport, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name).substr(5); });

// A variable frame rate is sampled at the chosen rate (/A), by default the
// average rate: each frame is the picture due at its time.
TEST(FilmImportTiming, VariableRateIsSampled) {
  REQUIRE_FFMPEG();
  zthtest::TempDir dir("films");
  // Pictures of grey levels 0, 60, 120, 180, 240 shown from 0, 0.1, 0.3, 0.6 and 1.0 s.
  const std::string input = dir.File("vfr.mkv");
  const auto r = Ffmpeg({"-f", "lavfi", "-i",
                         "color=c=black:s=64x48:r=10:d=1.2,format=gray,"
                         "geq=lum='if(lt(T,0.05),0,if(lt(T,0.25),60,if(lt(T,0.55),120,if(lt(T,0.95),180,240))))',"
                         "select='eq(n,0)+eq(n,1)+eq(n,3)+eq(n,6)+eq(n,10)'",
                         "-fps_mode", "vfr", "-c:v", "ffv1", input});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto grey = [](double t) { return t < 0.1 ? 0 : t < 0.3 ? 60 : t < 0.6 ? 120 : t < 1.0 ? 180 : 240; };
  for (const char* rate : {"", "/A10"}) {
    const std::string zth = dir.File("vfr.zth");
    std::vector<std::string> args{input, zth, "/N-100", "/O", "/#0"};
    if (*rate) args.push_back(rate);
    const auto made = RunTool(ZANTHC_PATH, args);
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    const auto frames = ZantherFrames(zth);
    const int64_t delay10us = Delay10us(zth);
    if (*rate) {
      EXPECT_EQ(delay10us, 10000);
    } else {
      // The average: five pictures in a film of 1.1 to 1.2 seconds.
      EXPECT_GE(delay10us, 22000);
      EXPECT_LE(delay10us, 24000);
    }
    ASSERT_GE(frames.size(), size_t(*rate ? 11 : 5)) << rate;
    ASSERT_LE(frames.size(), size_t(*rate ? 12 : 5)) << rate;
    for (size_t f = 0; f < frames.size(); ++f)
      EXPECT_NEAR(frames[f][0], grey(double(f) * double(delay10us) / 100000.0), 8) << rate << " frame " << f;
  }
}

// zthinfo reports the container, the duration and each stream.
TEST(FilmInfo, ReportsContainerAndStreams) {
  REQUIRE_FFMPEG();
  zthtest::TempDir dir("films");
  const std::string input = MakeSource(dir, kSources[0]);
  const auto text = RunTool(ZTHINFO_PATH, {input});
  ASSERT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("(QuickTime / MOV file):"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("    Frames: 30\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("    Container: QuickTime / MOV\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("    Duration: 2.0"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("    Stream 1: video h264, 160x120, 15.000 frames per second\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("    Stream 2: audio aac, 44100 Hz, 1 channel\n"), std::string::npos) << text.out;
  const auto json = RunTool(ZTHINFO_PATH, {"--json", input});
  ASSERT_EQ(json.exitCode, 0);
  EXPECT_NE(json.out.find("\"film\":{\"container\":\"QuickTime / MOV\",\"durationSeconds\":2.0"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("{\"type\":\"video\",\"codec\":\"h264\",\"width\":160,\"height\":120,\"frameRate\":15.000}"),
            std::string::npos) << json.out;
  EXPECT_NE(json.out.find("{\"type\":\"audio\",\"codec\":\"aac\",\"sampleRate\":44100,\"channels\":1}"), std::string::npos)
      << json.out;
}

// Only local files of the listed containers are read: a playlist naming a
// film (which would make libavformat open another file or a network address)
// and a damaged film are refused with a message, and nothing is written.
TEST(FilmImportSafety, PlaylistsAndDamagedFilmsAreRefused) {
  REQUIRE_FFMPEG();
  zthtest::TempDir dir("films");
  const std::string film = MakeSource(dir, kSources[0]);
  const auto bytes = zthtest::ReadBytes(film);
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nclip.mp4\n#EXT-X-ENDLIST\n"},
      {"net.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nhttp://127.0.0.1:9/clip.mp4\n#EXT-X-ENDLIST\n"},
      {"list.ffconcat", "ffconcat version 1.0\nfile clip.mp4\n"},
      {"half.mp4", std::string(bytes.begin(), bytes.begin() + long(bytes.size() / 3))},
  };
  for (const Case& c : cases) {
    const std::string input = dir.File(c.name);
    zthtest::WriteWholeFile(input, std::vector<uint8_t>(c.content.begin(), c.content.end()));
    const std::string out = dir.File("out.zth");
    const auto r = RunTool(ZANTHC_PATH, {input, out, "/#0"});
    EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.out << r.err;
    EXPECT_NE(r.err.find("ZanthC"), std::string::npos) << c.name << ": " << r.err;
    std::vector<std::string> expected{c.name, "clip.mp4"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Entries(), expected) << c.name << ": nothing but the inputs is left";
    std::remove(input.c_str());
  }
}

// A film whose end is cut off (its index at the front promises more than the
// file holds) is converted as far as it goes, with a warning that says so.
TEST(FilmImportSafety, AFilmCutOffAtItsEndIsConvertedWithAWarning) {
  REQUIRE_FFMPEG();
  zthtest::TempDir dir("films");
  Source front = kSources[0];
  front.name = "whole.mp4";
  front.codecs.insert(front.codecs.end(), {"-movflags", "+faststart"});
  const auto bytes = zthtest::ReadBytes(MakeSource(dir, front));
  const std::string input = dir.File("cut.mp4");
  zthtest::WriteWholeFile(input, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() * 6 / 10)));
  const std::string zth = dir.File("cut.zth");
  const auto r = RunTool(ZANTHC_PATH, {input, zth, "/L0", "/#0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("ZanthC: Warning: " + input + " ends before its container says it should: "), std::string::npos)
      << r.err;
  const size_t frames = ZantherFrames(zth, nullptr, nullptr).size();
  EXPECT_GT(frames, 0u);
  EXPECT_LT(frames, size_t(kFrames));

  // The whole film is not warned about.
  const auto whole = RunTool(ZANTHC_PATH, {dir.File("whole.mp4"), dir.File("whole.zth"), "/L0", "/#0"});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_EQ(whole.err.find("Warning"), std::string::npos) << whole.err;
}

}  // namespace
