// Every tool on a film made by ZanthC from a picture series with sound: the
// compressor's files are what the tools meet in real use.

#include <gtest/gtest.h>

#include <regex>

#include "decoder/zanth.h"
#include "decoder/zanth_handle.h"
#include "tests/support/rgb_frames.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav_file.h"
#include "tests/tools/tool_fixture.h"

namespace {

using zthtest::ProgramResult;
using zthtest::RunProgram;

TEST(ZanthCFilm, EveryToolOnIt) {
#ifndef ZANTHC_PATH
  GTEST_SKIP() << "ZanthC is not part of this build (no compressor target)";
#else
  zthtest::TempDir dir;
  for (int f = 1; f <= 4; ++f)
    zthtest::WriteWholeFile(dir.File("f000" + std::to_string(f) + ".bmp"), toolstest::Bmp24(32, 16, {uint8_t(50 * f), 90, 200}));
  std::vector<uint8_t> pcm(22050 * 2);  // one second of 22050 Hz 16-bit mono
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = uint8_t(i * 13 + i / 512);
  zthtest::WriteWholeFile(dir.File("sound.wav"), toolstest::Wav(22050, 16, 1, pcm));
  zthtest::WriteWholeFile(dir.File("film.lst"), {'f', '?', '?', '?', '?', '.', 'b', 'm', 'p', '*', '1', '-', '4', '\n',
                                                  's', 'o', 'u', 'n', 'd', '.', 'w', 'a', 'v', '\n'});
  auto run = [&](const char* program, const std::vector<std::string>& args) {
    return RunProgram(program, args, {"TZ=UTC0", "ZANTH_HEADLESS=1"}, "", dir.path());
  };
  ProgramResult r = run(ZANTHC_PATH, {"film.lst", "film", "/L0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string film = dir.File("film.zth");

  // zthinfo: the decoder's statistics and the track.
  ZanthHandle z(ZanthOpen(film.c_str(), 0));
  ASSERT_NE(z, nullptr);
  const std::string stats = "    Largest frame size: " + std::to_string(z->largestFrame) +
                            "\n    Highest one second data rate: " + std::to_string(z->peakSecondBytes) +
                            "\n    Highest one second data rate start frame: " + std::to_string(z->peakSecondFrame) +
                            "\n    Ring frame: No\n    Y-interlaced: No\n    Y-doubled: No\n"
                            "    Track 1: 22050 KHz, 16 bit, Mono sound data.\n";
  z.reset();
  r = run(ZTHINFO_PATH, {"film.zth"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.rfind("  Information on film.zth (Zanther file):\n    Width: 32\n    Height: 16\n    Frames: 4\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(stats), std::string::npos) << r.out;

  // Audiox: the track comes back as it went in (lossless level), 0.4 s of it.
  r = run(AUDIOX_PATH, {"film.zth", "track.wav", "/T1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const zthtest::WavFile wav = zthtest::ReadWav(dir.File("track.wav"));
  EXPECT_EQ(wav.rate, 22050u);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.data, std::vector<uint8_t>(pcm.begin(), pcm.begin() + 17640));

  // Pictox: the frames as the decoder shows them.
  r = run(PICTOX_PATH, {"film.zth", "film.gif"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const zthtest::Frames source = zthtest::ReadTrueColourFrames(film);
  const zthtest::Frames gif = zthtest::ReadTrueColourFrames(dir.File("film.gif"));
  ASSERT_EQ(source.rgb.size(), 4u);
  EXPECT_EQ(gif.rgb, source.rgb);

  // ZanthFR, then QEL2EXE and the bundled player at the new rate.
  r = run(ZANTHFR_PATH, {"film", "/F20"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  r = run(ZTHINFO_PATH, {"film.zth"});
  EXPECT_NE(r.out.find("    Frames per second: 20.0\n    Milliseconds per frame: 50.0\n"), std::string::npos) << r.out;
  r = run(QEL2EXE_PATH, {ZANTHPLAY_PATH, "show", "", "film.zth"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = run(dir.File("show.exe").c_str(), {});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("^4 frames shown, 0 dropped"))) << r.out;
#endif
}

}  // namespace
