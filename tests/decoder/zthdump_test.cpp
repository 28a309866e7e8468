// zthdump end to end: the real program on small files; what a user sees.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/decoder/test_files.h"

using namespace zthtest;

namespace {

// exitCode is -1 when the command didn't start or didn't exit normally.
struct Result {
  int exitCode;
  std::string out;
};

Result RunDump(const std::string& args, const std::string& env = "") {
  // env is prepended as shell assignments; 2>&1 merges the error stream into out, so messages on
  // either stream can be searched.
  const std::string command = env + " " + ZTHDUMP_PATH + " " + args + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  Result r{-1, ""};
  if (!p) return r;
  std::array<char, 4096> chunk;
  size_t n;
  while ((n = fread(chunk.data(), 1, chunk.size(), p)) > 0) r.out.append(chunk.data(), n);
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Splits on newlines; a trailing newline adds no empty last line, while empty lines between others
// are kept.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < s.size()) {
    const size_t end = s.find('\n', start);
    out.push_back(s.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Three 16x8 frames, a ring frame and one DPCM track: bits 31 and 30 plus 8000 make the 0xc0001f40
// the dump prints. Each frame's 800 sound bytes are shifted by its number, so no two chunks match.
Movie DumpMovie() {
  Movie m;
  m.width = 16;
  m.height = 8;
  m.ringFrame = true;
  m.trackFormat[1] = (1u << 30) | (1u << 31) | 8000;
  m.sound.resize(3);
  for (int i = 0; i < 3; ++i) {
    m.images.push_back(PatternImage(16, 8, 40 + i));
    m.palettes.push_back(TestPalette(i));
    std::vector<uint8_t> pcm(800);
    for (size_t k = 0; k < pcm.size(); ++k) pcm[k] = static_cast<uint8_t>(128 + (k % 50) - 25 + i);
    m.sound[i][1] = DpcmChunkBody(pcm, false, false);
  }
  return m;
}

class TempDir {
 public:
  TempDir() {
    // mkdtemp fills in the X's of this writable array; the destructor removes the directory and
    // its contents.
    char name[] = "/tmp/zthdump_test_XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

TEST(Zthdump, PrintsHeaderTablesAndStatistics) {
  TempFile f(EncodeMovie(DumpMovie()));
  const Result r = RunDump(f.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("signature        ZTH2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("frames           3\n"), std::string::npos);
  EXPECT_NE(r.out.find("header flags     0x1 (ring frame yes, Y mode none)\n"), std::string::npos);
  EXPECT_NE(r.out.find("track 1          0xc0001f40: 8000 Hz, mono, 8-bit, DPCM\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    3  "), std::string::npos);
  EXPECT_NE(r.out.find(" ring\n"), std::string::npos);
}

TEST(Zthdump, ChecksumsFollowPlaybackOrderAndSeeks) {
  TempFile f(EncodeMovie(DumpMovie()));
  TempDir dir;
  const Result played = RunDump(std::string(f.path()) + " " + dir.path() + " --frames 6 --md5");
  ASSERT_EQ(played.exitCode, 0) << played.out;
  const std::vector<std::string> lines = Lines(played.out);
  ASSERT_EQ(lines.size(), 6u);
  // Playback: 0 1 2 ring 1 2 - the ring frame shows frame 0's picture.
  auto sum = [](const std::string& line) { return line.substr(0, 32); };
  EXPECT_EQ(lines[0].substr(32), "  frame_00000");
  EXPECT_EQ(sum(lines[1]), sum(lines[4]));
  EXPECT_EQ(sum(lines[2]), sum(lines[5]));
  EXPECT_NE(sum(lines[0]), sum(lines[1]));
  // Three seeks give four lines; the first matches frame 0 as played, and the two seeks to 3 give
  // equal sums.
  const Result seeks = RunDump(std::string(f.path()) + " " + dir.path() + " --seeks 3,3,1 --md5");
  ASSERT_EQ(seeks.exitCode, 0);
  const std::vector<std::string> seekLines = Lines(seeks.out);
  ASSERT_EQ(seekLines.size(), 4u);
  EXPECT_EQ(sum(seekLines[0]), sum(lines[0]));
  EXPECT_EQ(sum(seekLines[1]), sum(seekLines[2]));  // seeking to the current frame changes nothing
  // The WAV holds all decoded sound: 6 frames of 800 bytes after a 44-byte header.
  EXPECT_EQ(std::filesystem::file_size(dir.path() + "/track_1.wav"), 44u + 4u * 800u);
}

TEST(Zthdump, WritesPalettePngsWithYModesAndReadsAtAnOffset) {
  // The movie begins 512 bytes into the file, the offset passed below.
  TempFile f(EncodeMovie(DumpMovie()), 512);
  TempDir dir;
  const Result r = RunDump(std::string(f.path()) + " " + dir.path() + " --offset 512 --ymode double");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  for (const char* name : {"frame_00000.png", "frame_00001.png", "frame_00002.png", "track_1.wav"})
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/" + name)) << name;
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/frame_00003.png"));
  std::ifstream png(dir.path() + "/frame_00000.png", std::ios::binary);
  // Byte 1 of the PNG signature is 'P'; IHDR holds the big-endian width at bytes 16-19 and the
  // height at 20-23, then bit depth and colour type. Double Y mode turns 8 stored lines into 16.
  std::vector<uint8_t> head(33);
  png.read(reinterpret_cast<char*>(head.data()), 33);
  EXPECT_EQ(head[1], 'P');
  EXPECT_EQ(head[19], 16);  // width
  EXPECT_EQ(head[23], 16);  // height doubled
  EXPECT_EQ(head[24], 8);   // bit depth
  EXPECT_EQ(head[25], 3);   // palette colour type
}

TEST(Zthdump, ReportsBadFilesAndBadArguments) {
  std::vector<uint8_t> bytes = EncodeMovie(DumpMovie());
  // Changing the first signature byte makes opening fail.
  bytes[0] = 'X';
  TempFile f(bytes);
  // ZANTHER_DEBUG=1 adds the library's debug lines, such as the ZanthOpen handle line.
  const Result bad = RunDump(f.path(), "ZANTHER_DEBUG=1");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.out.find("Wasn't a Zanther file\r\n"), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("ZanthOpen - file handle: "), std::string::npos);
  // No arguments, an unknown Y mode and a non-numeric seek list each exit with 1.
  EXPECT_EQ(RunDump("").exitCode, 1);
  EXPECT_EQ(RunDump(std::string(f.path()) + " out --ymode sideways").exitCode, 1);
  EXPECT_EQ(RunDump(std::string(f.path()) + " out --seeks 1,x").exitCode, 1);
}

TEST(Zthdump, CorruptSoundIsReportedWithDebugOutputOn) {
  Movie m = DumpMovie();
  // Frame 1's chunk announces 800 bytes, but its tree never ends.
  m.sound[1][1] = std::vector<uint8_t>{0x20, 0x03, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  TempFile f(EncodeMovie(m));
  TempDir dir;
  const Result r = RunDump(std::string(f.path()) + " " + dir.path() + " --frames 3", "ZANTHER_DEBUG=1");
  // A corrupt sound chunk doesn't fail the run; the message shows only with debug output on.
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Corrupt Zanther sound chunk on track 1 - played as silence\r\n"), std::string::npos) << r.out;
  const Result quiet = RunDump(std::string(f.path()) + " " + dir.path() + " --frames 3");
  EXPECT_EQ(quiet.out.find("Corrupt Zanther sound chunk"), std::string::npos);
}
