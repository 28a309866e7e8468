// The tools on damaged and cut-short Zanther files: Pictox, ZanthC and Audiox
// convert what was saved with a warning that names the frames recovered and
// exit 0; zthinfo reports the damage and exits 1. Films cut at every tenth of
// their length, and films with damaged records, with and without restart
// points (where the picture resumes).

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "qelutil/graphics/ogfile.h"
#include "tests/support/rgb_frames.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav_file.h"
#include "tests/tools/tool_fixture.h"

namespace {

using toolstest::Le32;
using zthtest::ProgramResult;
using zthtest::ReadBytes;
using zthtest::RunProgram;
using zthtest::WriteWholeFile;

// Where each frame record of a file ends, from its size table.
std::vector<uint64_t> RecordEnds(const std::vector<uint8_t>& file) {
  const uint32_t records = Le32(file, 12) + (Le32(file, 20) & 1);
  uint64_t at = 104 + 5ull * records + Le32(file, 52);
  std::vector<uint64_t> ends;
  for (uint32_t i = 0; i < records; ++i) ends.push_back(at += Le32(file, 104 + 4 * i) & ~3u);
  return ends;
}

ProgramResult RunTool(const char* program, const std::vector<std::string>& args) {
  return RunProgram(program, args, {"TZ=UTC0", "ZANTH_HEADLESS=1"});
}

// What a tool says of a damaged film it converted.
void ExpectRecovered(const ProgramResult& r, const std::string& film, uint32_t frames) {
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::regex warning("(^|\n)[A-Za-z]+: Warning: " + std::regex_replace(film, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                           R"( is damaged \([^\n]+\); )" + std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
                           " recovered\\.\n");
  EXPECT_TRUE(std::regex_search(r.err, warning)) << r.err;
}

// What zthinfo says of it: the extra line, in the report and in the JSON.
void ExpectDamageReport(const std::string& film, uint32_t frames) {
  const std::string count = std::to_string(frames) + (frames == 1 ? " playable frame." : " playable frames.");
  const ProgramResult text = RunTool(ZTHINFO_PATH, {film});
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_EQ(text.out.rfind("  Information on " + film + " (Zanther file):\n", 0), 0u) << text.out;
  EXPECT_TRUE(std::regex_search(text.out, std::regex("\n    Damaged Zanther file: [^;\n]+; " + count + "\n"))) << text.out;
  if (frames > 0) EXPECT_NE(text.out.find("\n    Frames: " + std::to_string(frames) + "\n"), std::string::npos) << text.out;
  const ProgramResult json = RunTool(ZTHINFO_PATH, {"--json", film});
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_TRUE(std::regex_search(json.out, std::regex(",\"problem\":\"Damaged Zanther file: [^;\"]+; " + count + "\""))) << json.out;
}

// Cut at every tenth: the complete frames are what was saved, pictures and
// sound alike; a cut inside the tables or the first frame leaves nothing.
TEST(Salvage, FilmsCutAtEveryTenth) {
#ifndef ZANTHC_PATH
  GTEST_SKIP() << "ZanthC is not part of this build (no compressor target)";
#else
  zthtest::TempDir dir;
  const uint32_t frames = 20;
  const size_t soundBytes = 200;  // per frame, 8-bit mono raw
  const std::vector<uint8_t> whole =
      toolstest::MovieBytes(32, 16, frames, 100, false, (1u << 30) | 11025, soundBytes);
  WriteWholeFile(dir.File("whole.zth"), whole);
  const std::vector<std::vector<uint8_t>> pictures = zthtest::ReadRgbFrames(dir.File("whole.zth"));
  ASSERT_EQ(pictures.size(), frames);
  const std::vector<uint64_t> ends = RecordEnds(whole);
  ASSERT_EQ(ends.back(), whole.size());
  for (int tenth = 1; tenth <= 9; ++tenth) {
    const size_t length = whole.size() * tenth / 10;
    const uint32_t complete = static_cast<uint32_t>(std::count_if(ends.begin(), ends.end(), [&](uint64_t e) { return e <= length; }));
    SCOPED_TRACE(std::to_string(tenth) + "/10: " + std::to_string(complete) + " complete frames");
    const std::string film = dir.File("cut" + std::to_string(tenth) + ".zth");
    WriteWholeFile(film, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
    ExpectDamageReport(film, complete);

    const ProgramResult pictox = RunTool(PICTOX_PATH, {film, dir.File("out.flc"), "/O"});
    const ProgramResult zanthc = RunTool(ZANTHC_PATH, {film, dir.File("out.zth"), "/O"});
    const ProgramResult audiox = RunTool(AUDIOX_PATH, {film, dir.File("out.wav"), "/O"});
    if (complete == 0) {
      // Nothing was saved: each tool refuses the file, naming it.
      for (const ProgramResult* r : {&pictox, &zanthc, &audiox}) {
        EXPECT_EQ(r->exitCode, 1) << r->err;
        EXPECT_NE(r->err.find(film), std::string::npos) << r->err;
      }
      continue;
    }
    ExpectRecovered(pictox, film, complete);
    const std::vector<std::vector<uint8_t>> converted = zthtest::ReadRgbFrames(dir.File("out.flc"));
    EXPECT_EQ(converted, std::vector<std::vector<uint8_t>>(pictures.begin(), pictures.begin() + complete));
    ExpectRecovered(zanthc, film, complete);
    EXPECT_EQ(Le32(ReadBytes(dir.File("out.zth")), 12), complete);
    ExpectRecovered(audiox, film, complete);
    std::vector<uint8_t> sound;
    for (uint32_t f = 0; f < complete; ++f) sound.insert(sound.end(), soundBytes, uint8_t(f * 3));
    EXPECT_EQ(zthtest::ReadWav(dir.File("out.wav")).data, sound);
  }
  // The whole film: no warning, and zthinfo is content.
  const ProgramResult pictox = RunTool(PICTOX_PATH, {dir.File("whole.zth"), dir.File("out.flc"), "/O"});
  EXPECT_EQ(pictox.exitCode, 0);
  EXPECT_EQ(pictox.err.find("Warning"), std::string::npos) << pictox.err;
  EXPECT_EQ(RunTool(ZTHINFO_PATH, {dir.File("whole.zth")}).exitCode, 0);
#endif
}

// An 8-bit film whose palette changes every frame (so every record carries
// a palette chunk) and whose picture moves.
void WriteFlic(const std::string& path, int w, int h, int frames) {
  qel::graphics::OGFile* out = qel::graphics::OGFileCreate(nullptr, path.c_str(), frames, 10, 1, w, h, w, {}, qel::graphics::kOGFileOverwrite, 1);
  ASSERT_NE(out, nullptr);
  std::vector<uint8_t> pixels(size_t(w) * h);
  uint8_t palette[768];
  for (int f = 0; f < frames; ++f) {
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 7 + f * 13);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = static_cast<uint8_t>((x + 2 * f) / 4 * 9 + y / 4 * 31);
    ASSERT_TRUE(qel::graphics::OGFilePut(out, pixels.data(), palette));
  }
  ASSERT_TRUE(qel::graphics::OGFileClose(out, true));
}

// Damaged records: play stops before the damaged frame and, in a film with
// restart points, resumes at the next one, which shows exactly what it shows
// in the whole film. Key frames every 4 frames (/J4) and no others (/V100).
TEST(Salvage, DamagedRecordsWithAndWithoutRestartPoints) {
#ifndef ZANTHC_PATH
  GTEST_SKIP() << "ZanthC is not part of this build (no compressor target)";
#else
  zthtest::TempDir dir;
  const int frames = 16;
  WriteFlic(dir.File("in.flc"), 32, 16, frames);
  for (const char* kind : {"seekable", "classic"}) {
    std::vector<std::string> args{dir.File("in.flc"), dir.File(std::string(kind) + ".zth"), "/J4", "/V100", "/N30", "/K30", "/O"};
    if (std::string(kind) == "seekable") args.push_back("--seekable");
    const ProgramResult made = RunTool(ZANTHC_PATH, args);
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  struct Case {
    const char* film;
    const char* damage;  // "palette": the palette chunk runs past the record; "sound": the type table claims a
                         // sound chunk whose length runs past it
    int frame;
    int resumesAt;  // the next restart point (frames: none)
  };
  for (const Case& c : {Case{"seekable", "palette", 5, 8}, Case{"seekable", "sound", 5, 8}, Case{"seekable", "palette", 8, 12},
                        Case{"seekable", "sound", 13, frames}, Case{"classic", "palette", 5, frames},
                        Case{"classic", "sound", 0, frames}}) {
    SCOPED_TRACE(std::string(c.film) + " " + c.damage + " in frame " + std::to_string(c.frame));
    const std::vector<uint8_t> whole = ReadBytes(dir.File(std::string(c.film) + ".zth"));
    const std::vector<uint64_t> ends = RecordEnds(whole);
    const size_t records = size_t{Le32(whole, 12)};
    const size_t start = c.frame ? ends[size_t(c.frame) - 1] : ends[0] - (Le32(whole, 104) & ~3u);
    std::vector<uint8_t> bytes = whole;
    uint8_t& type = bytes[104 + 4 * records + size_t(c.frame)];
    ASSERT_TRUE(type & 1) << "the frame should carry a palette chunk";
    if (std::string(c.damage) == "palette") {
      bytes[start] = 0xFF;
    } else {
      type |= 2;
      const size_t sound = start + 4 * size_t{bytes[start]};
      bytes[sound] = bytes[sound + 1] = bytes[sound + 2] = bytes[sound + 3] = 0x7F;
    }
    const std::string film = dir.File("damaged.zth");
    WriteWholeFile(film, bytes);
    const uint32_t playable = uint32_t(c.frame + frames - c.resumesAt);
    ExpectDamageReport(film, playable);
    if (playable == 0) continue;

    const ProgramResult pictox = RunTool(PICTOX_PATH, {film, dir.File("out.flc"), "/O"});
    ExpectRecovered(pictox, film, playable);
    const std::vector<std::vector<uint8_t>> pictures = zthtest::ReadRgbFrames(dir.File(std::string(c.film) + ".zth"));
    ASSERT_EQ(pictures.size(), size_t(frames));
    std::vector<std::vector<uint8_t>> expected(pictures.begin(), pictures.begin() + c.frame);
    expected.insert(expected.end(), pictures.begin() + c.resumesAt, pictures.end());
    EXPECT_EQ(zthtest::ReadRgbFrames(dir.File("out.flc")), expected);
    const ProgramResult zanthc = RunTool(ZANTHC_PATH, {film, dir.File("out.zth"), "/O"});
    ExpectRecovered(zanthc, film, playable);
    EXPECT_EQ(Le32(ReadBytes(dir.File("out.zth")), 12), playable);
  }
#endif
}

}  // namespace
