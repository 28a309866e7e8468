// Zanther films to .mkv, .mp4 and .webm with Pictox and ZanthC, judged by
// ffmpeg and ffprobe: the lossless master exact, the sharing files accepted
// with the right streams, duration and quality.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/films/film_fixture.h"

namespace {

using namespace filmtest;

constexpr int kRate = 15, kFrames = 30;

// A cartoon: flat colours, a square moving over a plain background, with a
// stereo tone of two pitches. (Zanther frames are a whole number of blocks
// wide and high; the odd sizes come from sub-frames.)
struct Cartoon {
  std::string zth;
  int width = 0, height = 0;
};

Cartoon MakeCartoon(const zthtest::TempDir& dir, int width, int height, const std::vector<std::string>& zanthcSwitches) {
  const std::string source = dir.File("cartoon_source.mkv");
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const auto r = Ffmpeg({"-f", "lavfi", "-i", "color=c=0x3060c0:s=" + size + ":r=15:d=2", "-f", "lavfi", "-i",
                         "color=c=yellow:s=24x24:r=15:d=2", "-f", "lavfi", "-i",
                         "aevalsrc=0.5*sin(440*2*PI*t)|0.4*sin(660*2*PI*t):s=22050:d=2", "-filter_complex",
                         "[0:v][1:v]overlay=x='t*40':y='10+t*10'[v]", "-map", "[v]", "-map", "2:a", "-c:v", "ffv1",
                         "-c:a", "pcm_s16le", source});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  Cartoon c;
  c.zth = dir.File("cartoon.zth");
  std::vector<std::string> args{source, c.zth, "/#0", "/O"};
  args.insert(args.end(), zanthcSwitches.begin(), zanthcSwitches.end());
  const auto made = RunTool(ZANTHC_PATH, args);
  EXPECT_EQ(made.exitCode, 0) << made.out << made.err;
  ZantherFrames(c.zth, &c.width, &c.height);
  EXPECT_EQ(c.width, width);
  EXPECT_EQ(c.height, height);
  std::remove(source.c_str());
  return c;
}

// The archival master: every frame exactly the palette colours of the
// decoded Zanther frame, the sound exactly the track's samples, and no ring
// frame repeated.
TEST(FilmExport, LosslessMatroskaRoundTripIsExact) {
  REQUIRE_FFMPEG();
  zthtest::TempDir dir("films");
  const Cartoon c = MakeCartoon(dir, 160, 120, {"/N300000", "/L0", "/G"});
  const std::string mkv = dir.File("master.mkv");
  const auto r = RunTool(PICTOX_PATH, {c.zth, mkv, "/#0"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  const auto lines = ProbeLines(mkv);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Field(lines[0], "codec_name"), "ffv1");
  EXPECT_EQ(Field(lines[0], "width"), "160");
  EXPECT_EQ(Field(lines[1], "codec_name"), "flac");
  EXPECT_EQ(Field(lines[1], "channels"), "2");
  EXPECT_EQ(Field(lines[1], "sample_rate"), "22050");

  const auto expected = ZantherFrames(c.zth);
  ASSERT_EQ(expected.size(), size_t(kFrames));
  const auto decoded = FfmpegFrames(mkv, c.width, c.height);
  ASSERT_EQ(decoded.size(), expected.size()) << "the ring frame is not a frame of the film";
  for (size_t f = 0; f < expected.size(); ++f) EXPECT_TRUE(decoded[f] == expected[f]) << "frame " << f;

  const std::string wav = dir.File("track.wav");
  ASSERT_EQ(RunTool(AUDIOX_PATH, {c.zth, wav, "/#0"}).exitCode, 0);
  const auto track = WavSamples(zthtest::ReadWav(wav));
  ASSERT_GT(track.size(), 2u * 22050);
  EXPECT_TRUE(FfmpegSamples(mkv) == track);

  // Frame times are exact: 15 a second, the last at 29/15 s.
  const auto times = zthtest::RunProgram(kFfprobe, {"-v", "error", "-select_streams", "v", "-show_entries",
                                                    "frame=pts_time", "-of", "csv=p=0", mkv});
  std::vector<double> pts;
  for (size_t at = 0; at < times.out.size();) {
    size_t end = times.out.find('\n', at);
    if (end == std::string::npos) end = times.out.size();
    if (end > at) pts.push_back(std::atof(times.out.substr(at, end - at).c_str()));
    at = end + 1;
  }
  ASSERT_EQ(pts.size(), size_t(kFrames));
  for (size_t f = 0; f < pts.size(); ++f) EXPECT_NEAR(pts[f], double(f) / kRate, 0.0011) << "frame " << f;
}

struct SharingCase {
  const char* extension;
  const char* videoCodec;
  const char* soundCodec;
  const char* soundRate;
};

class FilmSharing : public ::testing::TestWithParam<SharingCase> {};

// .mp4 and .webm: accepted by ffprobe with a video and a sound stream, a
// duration within one frame, a size padded to even with the edge repeated,
// and pictures close to the lossless master.
TEST_P(FilmSharing, ProbesWithSoundAndKeepsThePicture) {
  REQUIRE_FFMPEG();
  const SharingCase& k = GetParam();
  zthtest::TempDir dir("films");
  const Cartoon c = MakeCartoon(dir, 160, 120, {"/N300000", "/L0"});
  // A sub-frame of 159 x 119: H.264 and VP9 in 4:2:0 take only even sizes.
  const std::string master = dir.File("master.mkv");
  ASSERT_EQ(RunTool(PICTOX_PATH, {c.zth, master, "/W159", "/H119", "/#0"}).exitCode, 0);
  const std::string out = dir.File(std::string("share.") + k.extension);
  const auto r = RunTool(PICTOX_PATH, {c.zth, out, "/W159", "/H119", "/#0"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  const auto lines = ProbeLines(out);
  ASSERT_EQ(lines.size(), 3u) << "two streams and the format";
  EXPECT_EQ(Field(lines[0], "codec_type"), "video");
  EXPECT_EQ(Field(lines[0], "codec_name"), k.videoCodec);
  EXPECT_EQ(Field(lines[0], "width"), "160");
  EXPECT_EQ(Field(lines[0], "height"), "120");
  EXPECT_EQ(Field(lines[1], "codec_type"), "audio");
  EXPECT_EQ(Field(lines[1], "codec_name"), k.soundCodec);
  EXPECT_EQ(Field(lines[1], "sample_rate"), k.soundRate);
  EXPECT_EQ(Field(lines[1], "channels"), "2");
  EXPECT_NEAR(std::atof(Field(lines[2], "duration").c_str()), double(kFrames) / kRate, 1.0 / kRate);

  const auto frames = FfmpegFrames(out, 160, 120);
  ASSERT_EQ(frames.size(), size_t(kFrames));
  // Against the lossless master, frame by frame: the luma above 40 dB; the
  // colours lose more only at the edges of saturated colours, where 4:2:0
  // chroma halves the resolution (a wrong colour matrix or range would shift
  // every colour and fail the RGB figure).
  const auto cropped = FfmpegFrames(out, 159, 119, "format=rgb24,crop=159:119:0:0");
  const auto reference = FfmpegFrames(master, 159, 119);
  ASSERT_EQ(cropped.size(), size_t(kFrames));
  ASSERT_EQ(reference.size(), size_t(kFrames));
  double luma = 0, rgb = 0;
  for (size_t f = 0; f < cropped.size(); ++f) {
    luma += LumaPsnr(cropped[f], reference[f]);
    rgb += Psnr(cropped[f], reference[f]);
  }
  EXPECT_GT(luma / kFrames, 40.0);
  EXPECT_GT(rgb / kFrames, 35.0);
  // The padding repeats the last column and row: no dark edge.
  for (const auto& f : frames) {
    auto at = [&](int x, int y, int ch) { return int(f[(size_t(y) * 160 + size_t(x)) * 3 + size_t(ch)]); };
    for (int y = 0; y < 119; y += 10) EXPECT_NEAR(at(159, y, 2), at(158, y, 2), 12) << "row " << y;
    for (int x = 0; x < 159; x += 10) EXPECT_NEAR(at(x, 119, 2), at(x, 118, 2), 12) << "column " << x;
  }

  // The sound is the track's: a tone of 440 Hz on the left (ffmpeg's decoding against the track's samples).
  const std::string wav = dir.File("track.wav");
  ASSERT_EQ(RunTool(AUDIOX_PATH, {c.zth, wav, "/#0", "/R" + std::string(k.soundRate)}).exitCode, 0);
  const auto track = WavSamples(zthtest::ReadWav(wav));
  const auto sound = FfmpegSamples(out);
  // Encoders delay the sound by a few milliseconds; the best alignment within 50 ms counts.
  double best = -100;
  const int rate = std::atoi(k.soundRate);
  for (int shift = 0; shift < rate / 20; shift += 1) {
    if (size_t(2 * shift) >= sound.size()) break;
    std::vector<int16_t> moved(sound.begin() + 2 * shift, sound.end());
    best = std::max(best, SnrDb(track, moved));
  }
  EXPECT_GT(best, 15.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, FilmSharing,
                         ::testing::Values(SharingCase{"mp4", "h264", "aac", "22050"},
                                           SharingCase{"webm", "vp9", "opus", "48000"}),
                         [](const auto& info) { return std::string(info.param.extension); });

// ZanthC writes the film it would make straight to a film format, with the
// input's sound; /L-1 and --no-sound leave the sound out.
TEST(FilmExport, ZanthCWritesFilmsWithOrWithoutSound) {
  REQUIRE_FFMPEG();
  zthtest::TempDir dir("films");
  const Cartoon c = MakeCartoon(dir, 96, 64, {"/N300000", "/L0"});
  struct Case {
    std::vector<std::string> switches;
    size_t streams;
  };
  const Case cases[] = {{{}, 2}, {{"/L-1"}, 1}, {{"--no-sound"}, 1}, {{"--quality=40"}, 2}};
  for (const Case& k : cases) {
    const std::string out = dir.File("made.mp4");
    std::vector<std::string> args{c.zth, out, "/O", "/#0"};
    args.insert(args.end(), k.switches.begin(), k.switches.end());
    const auto r = RunTool(ZANTHC_PATH, args);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(ProbeLines(out).size(), k.streams + 1) << (k.switches.empty() ? "" : k.switches[0]);
  }
  // With a ring frame (/G) the film still holds each frame once.
  const std::string ring = dir.File("ring.mkv");
  const auto r = RunTool(ZANTHC_PATH, {c.zth, ring, "/G", "/N300000", "/#0"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(FfmpegFrames(ring, c.width, c.height).size(), size_t(kFrames));
}

// --track picks another track; the quality changes the size; bad values show
// the usage; a failed run (a full disk) leaves nothing behind.
TEST(FilmExport, OptionsAndFailures) {
  REQUIRE_FFMPEG();
  zthtest::TempDir dir("films");
  const Cartoon c = MakeCartoon(dir, 96, 64, {"/N300000", "/L0"});
  const std::string low = dir.File("low.mp4"), high = dir.File("high.mp4");
  ASSERT_EQ(RunTool(PICTOX_PATH, {c.zth, low, "--quality=20", "--no-sound", "/#0"}).exitCode, 0);
  ASSERT_EQ(RunTool(PICTOX_PATH, {"--quality=95", c.zth, high, "/#0", "--no-sound"}).exitCode, 0);
  EXPECT_LT(double(zthtest::ReadBytes(low).size()) * 1.15, double(zthtest::ReadBytes(high).size()));
  std::remove(low.c_str());
  std::remove(high.c_str());

  const std::vector<std::string> before = dir.Entries();
  // The film has one track: track 2 is refused.
  const auto noTrack = RunTool(PICTOX_PATH, {c.zth, dir.File("t2.mkv"), "--track=2", "/#0"});
  EXPECT_EQ(noTrack.exitCode, 1);
  EXPECT_NE(noTrack.err.find("Pictox"), std::string::npos) << noTrack.err;
  for (const char* bad : {"--quality=0", "--quality=101", "--quality=x", "--track=-1", "--frobnicate"}) {
    const auto r = RunTool(PICTOX_PATH, {c.zth, dir.File("bad.mkv"), bad, "/#0"});
    EXPECT_EQ(r.exitCode, 1) << bad;
  }
  const auto full = zthtest::RunWithFileSizeLimit(PICTOX_PATH, {c.zth, dir.File("full.mkv"), "/#0"}, 16);
  EXPECT_EQ(full.exitCode, 1) << full.out << full.err;
  EXPECT_EQ(dir.Entries(), before) << "a failed run leaves nothing";
}

}  // namespace
