// ZanthPlay as a user runs it: whole files at their frame rate without
// dropped frames, keys from scripted input, clear errors.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/support/band_film.h"
#include "tests/support/decoded_frames.h"
#include "tests/support/png_image.h"
#include "tests/support/zth_writer.h"

namespace {

// exitCode stays -1 when popen fails or the child did not exit normally, for instance when a
// signal killed it, so a crash never passes an exit-code check.
struct Result {
  int exitCode = -1;
  std::string out;  // stdout and stderr
};

// The command goes through the shell with ZANTH_HEADLESS=1 plus any extra assignments in env. args
// and env are pasted in unquoted, so callers wrap paths in single quotes themselves. With 2>&1,
// error messages and the summary line both end up in out.
Result Play(const std::string& args, const std::string& env = "") {
  const std::string command = "env ZANTH_HEADLESS=1 " + env + " " + ZANTHPLAY_PATH + " " + args + " 2>&1";
  Result r;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int status = pclose(p);
    // WIFEXITED is false for a run killed by a signal, which turns that run into -1 rather than a
    // real exit status.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

class ZanthPlayRun : public testing::Test {
 protected:
  // Built once for the whole suite. mkdtemp replaces the XXXXXX in place, and every test writes
  // its extra files into this directory.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/zanthplay_XXXXXX";
    dir_ = mkdtemp(pattern);
    // 640 x 480, 25 frames of 40 ms (one second) with a moving block and sound.
    zthtest::Movie m;
    m.width = 640;
    m.height = 480;
    // Here the field holds the frame period in milliseconds: 40 gives the 25 frames a second that
    // the tests count on.
    m.frameRate = 40;
    m.trackFormat[0] = (1u << 30) | 11025;
    std::vector<std::array<uint8_t, 3>> palette(256);
    // Each component stays within 0..63: i/4 runs 0..63, 63-i/4 runs 63..0 and i%64 runs 0..63.
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t(i / 4), uint8_t(63 - i / 4), uint8_t(i % 64)};
    m.palettes = {palette};
    // One sound entry per picture; sound[f][0] is the chunk of track 0 that goes with frame f.
    m.sound.resize(kFrames);
    for (uint32_t f = 0; f < kFrames; ++f) {
      std::vector<uint8_t> img(640 * 480);
      // Background of 32-pixel squares with indices 0..6 along diagonals, the same in every frame.
      for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x) img[y * 640 + x] = uint8_t((x / 32 + y / 32) % 7);
      // A 64x64 block on rows 100..163 moves 16 pixels per frame in index 40+f, so no two frames
      // are alike. At f = 24 it spans x 384..447, still inside the 640-pixel width.
      for (uint32_t y = 100; y < 164; ++y)
        for (uint32_t x = 16 * f; x < 16 * f + 64; ++x) img[y * 640 + x] = uint8_t(40 + f);
      m.images.push_back(std::move(img));
      // 441 bytes is one 25th of 11025, so the 25 chunks add up to 11025 bytes, the one second of
      // sound.
      m.sound[f][0] = std::vector<uint8_t>(441, uint8_t(100 + f));
    }
    const std::vector<uint8_t> bytes = zthtest::EncodeMovie(m);
    std::ofstream(dir_ + "/big.zth", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               std::streamsize(bytes.size()));
    // The text is longer than a header, so the player has to reject it by its contents and not by
    // its length.
    std::ofstream(dir_ + "/text.zth") << "not a movie at all, just some words that fill more than a header";
  }
  // remove_all also deletes what each test wrote into the directory, such as sound.wav and
  // short.zth.
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

  static constexpr uint32_t kFrames = 25;
  static std::string dir_;
};
std::string ZanthPlayRun::dir_;

// "N frames shown, M dropped, ..." -> N, M.
bool Counts(const std::string& out, int& shown, int& dropped) {
  std::smatch m;
  // The pattern needs the whole summary line, decode times included. On no match, shown and
  // dropped keep whatever values the caller gave them.
  if (!std::regex_search(out, m, std::regex(R"((\d+) frames shown, (\d+) dropped, decode average [0-9.]+ ms, worst [0-9.]+ ms)")))
    return false;
  shown = std::stoi(m[1]);
  dropped = std::stoi(m[2]);
  return true;
}

TEST_F(ZanthPlayRun, PlaysAWholeFileAtItsRateWithoutDroppingFrames) {
  // ZANTH_AUDIO_CAPTURE makes the player write the sound it plays to sound.wav, whose size the
  // last check reads.
  const Result r = Play("'" + dir_ + "/big.zth'", "ZANTH_AUDIO_CAPTURE='" + dir_ + "/sound.wav'");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // dropped starts at -1 so that only a parsed count can equal the expected 0.
  int shown = 0, dropped = -1;
  ASSERT_TRUE(Counts(r.out, shown, dropped)) << r.out;
  EXPECT_EQ(shown, int(kFrames));
  EXPECT_EQ(dropped, 0);
  // The sound was played at its rate: most of the second of it reached the device.
  EXPECT_GT(std::filesystem::file_size(dir_ + "/sound.wav"), 44u + 441u * (kFrames - 2));
}

// Twenty frames of 100 ms whose sound lasts half a second: once the sound
// is used up the frames keep their period instead of rushing to the end.
TEST_F(ZanthPlayRun, AFilmWhoseSoundEndsEarlyKeepsItsRate) {
  zthtest::Movie m;
  m.width = m.height = 16;
  m.frameRate = 100;
  m.trackFormat[0] = (1u << 30) | 11025;
  m.palettes = {std::vector<std::array<uint8_t, 3>>(256, {10, 20, 30})};
  // Twenty 16x16 frames, each filled with its own index f, so frame f is the only one in colour f.
  for (int f = 0; f < 20; ++f) m.images.push_back(std::vector<uint8_t>(256, uint8_t(f)));
  m.sound.resize(1);
  // 11025 / 2 = 5512 bytes, half a second, all in the first frame's entry; frames 1..19 carry no
  // sound.
  m.sound[0][0] = std::vector<uint8_t>(11025 / 2, 0x90);
  const std::vector<uint8_t> bytes = zthtest::EncodeMovie(m);
  std::ofstream(dir_ + "/short.zth", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               std::streamsize(bytes.size()));
  // The clock spans the whole process, start-up included, which is why the upper bound leaves
  // about a second above the 20 x 100 ms = 2 s.
  const auto start = std::chrono::steady_clock::now();
  const Result r = Play("'" + dir_ + "/short.zth'");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.exitCode, 0) << r.out;
  int shown = 0, dropped = -1;
  ASSERT_TRUE(Counts(r.out, shown, dropped)) << r.out;
  EXPECT_EQ(shown, 20);
  EXPECT_GT(seconds, 1.9) << "the frames after the sound rushed by";
  EXPECT_LT(seconds, 3.0);
}

TEST_F(ZanthPlayRun, FastModeAndTwoFilesAddUp) {
  // With --fast the summary adds up over both files: 2 x 25 = 50 frames.
  const Result r = Play("--fast '" + dir_ + "/big.zth' '" + dir_ + "/big.zth'");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  int shown = 0, dropped = -1;
  ASSERT_TRUE(Counts(r.out, shown, dropped)) << r.out;
  EXPECT_EQ(shown, int(2 * kFrames));
}

TEST_F(ZanthPlayRun, KeysQuitAndPause) {
  // Each event line is a time, the word key and a key name. Here q comes at time 0.
  std::ofstream(dir_ + "/quit.txt") << "0 key q\n";
  Result r = Play("'" + dir_ + "/big.zth'", "ZANTH_EVENTS='" + dir_ + "/quit.txt'");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // dropped starts at 0 here because this test never checks it.
  int shown = 0, dropped = 0;
  ASSERT_TRUE(Counts(r.out, shown, dropped)) << r.out;
  EXPECT_LT(shown, int(kFrames));
  // Paused before the first picture, three steps forward, one back, then
  // Escape: four pictures.
  std::ofstream(dir_ + "/step.txt") << "0 key space\n0 key Right\n0 key Right\n0 key Right\n0 key Left\n0 key Escape\n";
  r = Play("--fast '" + dir_ + "/big.zth'", "ZANTH_EVENTS='" + dir_ + "/step.txt'");
  ASSERT_TRUE(Counts(r.out, shown, dropped)) << r.out;
  // The count includes the step back: three pictures forward plus one back makes four.
  EXPECT_EQ(shown, 4);
}

TEST_F(ZanthPlayRun, ErrorsAreClearAndExitWithOne) {
  struct Case {
    std::string args;
    int code;
    std::string text;
  } cases[] = {
      {"--help", 0, "Usage: ZanthPlay FILE.zth"},
      {"", 1, "ZanthPlay: no file to play"},
      {"--bogus x.zth", 1, "ZanthPlay: unknown option '--bogus'"},
      {"'" + dir_ + "/none.zth'", 1, "ZanthPlay: cannot open '" + dir_ + "/none.zth': no such file"},
      {"'" + dir_ + "/text.zth'", 1, "ZanthPlay: '" + dir_ + "/text.zth' is not a Zanther file"},
  };
  // Each case checks the exit code and that the expected text appears anywhere in the merged
  // output. --help is the only case that expects 0.
  for (const Case& c : cases) {
    const Result r = Play(c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.args;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace

// What the window shows after seeks, steps, pauses and laps: the snapshot of
// the last picture shown (ZANTH_SNAPSHOT) is one that in-order decoding
// gives, never a mixture left over from other frames.
namespace {

// kSeekFrames + 1 = 49 positions make up one lap in play order, as MatchingPositions' comment
// counts them.
constexpr uint32_t kSeekW = 64, kSeekH = 48, kSeekFrames = 48;

class ZanthPlaySeeks : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/zanthplay_seek_XXXXXX";
    dir_ = mkdtemp(pattern);
    zthtest::BandFilmSpec spec;
    spec.width = kSeekW;
    spec.height = kSeekH;
    spec.frames = kSeekFrames;
    const std::vector<uint8_t> bytes = zthtest::BandFilm(spec);
    Write("film.zth", bytes);
    // Only the first 60% of the bytes, by integer division, so the file ends partway through and
    // the player must report damage.
    Write("cut.zth", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() * 6 / 10));
    // Three laps of 49 decoded positions (147) serve as the reference that every snapshot is
    // matched against.
    ASSERT_TRUE(zthtest::DecodeInPlayOrder(dir_ + "/film.zth", 3 * (kSeekFrames + 1), played_));
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

  static void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             std::streamsize(bytes.size()));
  }

  // The playback positions (lap x 49 + frame) whose picture the snapshot is.
  static std::vector<size_t> MatchingPositions(const std::string& png) {
    zthtest::PaletteImage shot;
    std::vector<size_t> found;
    // An unreadable PNG, or one whose size is not kSeekW x kSeekH, gives an empty list, which the
    // tests report as a false picture.
    if (!zthtest::ReadPalettePng(png, shot) || shot.width != kSeekW || shot.height != kSeekH) return found;
    std::vector<uint8_t> colours;
    for (const auto& c : shot.palette) colours.insert(colours.end(), c.begin(), c.end());
    // The palette is flattened to RGB bytes and padded or cut to 256 x 3 = 768, the shape that
    // played_.palettes holds.
    colours.resize(768);
    // Both the pixel indices and the palette must match. Positions come out in ascending order, so
    // front() is the earliest match and back() the latest.
    for (size_t i = 0; i < played_.pixels.size(); ++i)
      if (played_.pixels[i] == shot.indices && played_.palettes[i] == colours) found.push_back(i);
    return found;
  }

  static Result PlayWith(const std::string& events, const std::string& args) {
    std::ofstream(dir_ + "/events.txt") << events;
    // Removing the old snapshot first stops a picture left from an earlier case from being
    // matched.
    std::filesystem::remove(dir_ + "/shot.png");
    return Play(args, "ZANTH_EVENTS='" + dir_ + "/events.txt' ZANTH_SNAPSHOT='" + dir_ + "/shot.png'");
  }

  static std::string dir_;
  static zthtest::DecodedFrames played_;
};
std::string ZanthPlaySeeks::dir_;
zthtest::DecodedFrames ZanthPlaySeeks::played_;

}  // namespace

// Paused steps are exact and land where counted: the position is known.
TEST_F(ZanthPlaySeeks, StepsWhilePausedShowTheFrameCounted) {
  struct Case {
    std::string events;
    size_t position;  // in play order
  } cases[] = {
      {"0 key space\n0 key Right\n0 key Right\n0 key Right\n0 key Left\n0 key Escape\n", 1},
      {"0 key space\n0 key Right\n0 key Right\n0 key Right\n0 key Left\n0 key Left\n0 key Right\n0 key Escape\n", 1},
      {"0 key space\n0 key f\n0 key Right\n0 key Right\n0 key f\n0 key Left\n0 key Escape\n", 0},
  };
  for (const Case& c : cases) {
    const Result r = PlayWith(c.events, "--fast '" + dir_ + "/film.zth'");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::vector<size_t> at = MatchingPositions(dir_ + "/shot.png");
    ASSERT_FALSE(at.empty()) << "the picture shown is no frame of the film\n" << c.events;
    // The same picture recurs in later laps, so the earliest match is the one compared with the
    // count.
    EXPECT_EQ(at.front(), c.position) << c.events;
  }
}

// Seeks while playing, steps back after a pause, and the second lap of a
// looping film: whatever frame the timing lands on, it is a true one.
TEST_F(ZanthPlaySeeks, SeeksWhilePlayingAndLoopingShowTrueFrames) {
  const std::string film = "'" + dir_ + "/film.zth'";
  const struct Case {
    std::string events, args;
    bool secondLap;
  } cases[] = {
      {"300 key Right\n360 key Right\n700 key space\n700 key Left\n700 key Left\n700 key Escape\n", film, false},
      {"500 key Right\n900 key Left\n950 key Escape\n", film, false},
      {"2300 key space\n2300 key Left\n2300 key Left\n2300 key Left\n2300 key Escape\n", "--loop " + film, true},
      {"2300 key Right\n2500 key Escape\n", "--loop " + film, true},
  };
  for (const Case& c : cases) {
    const Result r = PlayWith(c.events, c.args);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::vector<size_t> at = MatchingPositions(dir_ + "/shot.png");
    ASSERT_FALSE(at.empty()) << "the picture shown is no frame of the film\n" << c.events;
    // The ring frame's own block shows in the second lap's first frames only.
    if (c.secondLap) {
      // A latest match above 48 means the picture belongs to a position past the first lap's range
      // of 0..48.
      EXPECT_GT(at.back(), size_t{kSeekFrames}) << c.events;
    }
  }
}

TEST_F(ZanthPlaySeeks, ACutFilmPlaysItsWholeFramesWithAWarning) {
  const Result r = PlayWith("", "--fast '" + dir_ + "/cut.zth'");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("ZanthPlay: warning: '" + dir_ + "/cut.zth' is damaged (the file ends inside frame "),
            std::string::npos)
      << r.out;
  int shown = 0, dropped = -1;
  ASSERT_TRUE(Counts(r.out, shown, dropped)) << r.out;
  // The cut file still holds more than 10 whole frames, and fewer than the full 48.
  EXPECT_GT(shown, 10);
  EXPECT_LT(shown, int(kSeekFrames));
  const std::vector<size_t> at = MatchingPositions(dir_ + "/shot.png");
  ASSERT_FALSE(at.empty());
  // Positions start at 0, so the last of shown frames played in order sits at shown - 1.
  EXPECT_EQ(at.front(), size_t(shown - 1));
}
