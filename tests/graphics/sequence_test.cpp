// Numbered series and list files resolve to their files and frames, with
// Windows-style names.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "qelutil/graphics/readers/frame_decoder.h"
#include "qelutil/input/input_sequence.h"
#include "tests/graphics/graphics_fixture.h"

namespace gfxtest {
namespace {

class Sequences : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    for (int i = 1; i <= 5; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Exam%03d.bmp", i);
      frames_.push_back(Pattern(12, 8, 32, i));
      ASSERT_TRUE(WriteFrames(Path(name), {frames_.back()}));
    }
  }
  void WriteText(const std::string& name, const std::string& text) {
    std::ofstream(Path(name)) << text;
  }
  std::vector<Frame> frames_;  // Exam001..Exam005
};

TEST_F(Sequences, SeriesTakesTheNumberedFilesAndIgnoresCase) {
  // Upper-case extension and a backslash: the name as an old script wrote it.
  std::string name = Path("EXAM???.BMP*2-4");
  std::replace(name.begin() + name.find_last_of('/'), name.end(), '/', '\\');
  qel::graphics::GFile* g = qel::graphics::GFileOpen(name.c_str(), 1, nullptr, "", Record);
  ASSERT_NE(g, nullptr) << Errors();
  EXPECT_EQ(g->kindName, "Series");
  EXPECT_EQ(g->frameCount, 3);
  qel::graphics::GFileClose(g);
  std::vector<Frame> back = ReadFrames(name);
  ASSERT_EQ(back.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i].pixels, frames_[i + 1].pixels) << i;
}

TEST_F(Sequences, SeriesWithAMissingFileNamesIt) {
  std::vector<Frame> back = ReadFrames(Path("Exam???.bmp*4-6"));
  EXPECT_TRUE(back.empty());
  EXPECT_NE(Errors().find("Exam006.bmp"), std::string::npos) << Errors();
}

// The number's width comes from the file name's own run of ?, not from a
// longer run in a folder name before it (that once cut the name past its end).
TEST_F(Sequences, SeriesNumberWidthComesFromTheFileName) {
  ASSERT_TRUE(std::system(("mkdir -p '" + Path("Shots???") + "'").c_str()) == 0);
  ASSERT_TRUE(WriteFrames(Path("Shots???/S7.bmp"), {frames_[0]}));
  std::vector<Frame> back = ReadFrames(Path("Shots???/S?.bmp*7-7"));
  ASSERT_EQ(back.size(), 1u) << Errors();
  EXPECT_EQ(back[0].pixels, frames_[0].pixels);
  EXPECT_TRUE(ReadFrames(Path("Exam???\\SHOT?*3")).empty());
  EXPECT_FALSE(Errors().empty());
}

// Numbers past 32 bits are no series (counting to the largest long would
// overflow); the refusal names the form.
TEST_F(Sequences, SeriesNumbersPast32BitsAreRefused) {
  EXPECT_TRUE(ReadFrames(Path("Exam???.bmp*4999999999999999999999")).empty());
  EXPECT_NE(Errors().find("is not of the form"), std::string::npos) << Errors();
}

TEST_F(Sequences, ListLinesCarryTheirOwnStartAndEnd) {
  std::vector<Frame> anim = {Pattern(12, 8, 32, 20), Pattern(12, 8, 32, 21), Pattern(12, 8, 32, 22)};
  ASSERT_TRUE(WriteFrames(Path("anim.flc"), anim));
  ASSERT_TRUE(std::system(("mkdir -p " + Path("Sub")).c_str()) == 0);
  ASSERT_TRUE(WriteFrames(Path("Sub/Other.bmp"), {Pattern(12, 8, 32, 30)}));
  WriteText("film.lst",
            "; a comment\n"
            "exam???.bmp*1-2\n"
            "\n"
            "SUB\\OTHER.BMP\n"
            "\"anim.flc\" /S2 /E3\n"
            "Exam???.bmp*1-5 /S5\n"
            "music.wav\n");
  qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("film.lst").c_str(), 1, nullptr, "", Record);
  ASSERT_NE(g, nullptr) << Errors();
  EXPECT_EQ(g->kindName, "List");
  EXPECT_EQ(g->frameCount, 6);
  EXPECT_TRUE(g->hasSound);
  EXPECT_EQ(g->soundFile, Path("music.wav"));
  qel::graphics::GFileClose(g);
  std::vector<Frame> back = ReadFrames(Path("film.lst"));
  ASSERT_EQ(back.size(), 6u) << Errors();
  EXPECT_EQ(back[0].pixels, frames_[0].pixels);
  EXPECT_EQ(back[1].pixels, frames_[1].pixels);
  EXPECT_EQ(back[2].pixels, Pattern(12, 8, 32, 30).pixels);
  EXPECT_EQ(back[3].pixels, anim[1].pixels);
  EXPECT_EQ(back[4].pixels, anim[2].pixels);
  EXPECT_EQ(back[5].pixels, frames_[4].pixels);
}

TEST_F(Sequences, StartAndEndCountAcrossTheWholeInput) {
  qel::graphics::GFileSettings settings;
  std::string line = "/S2 /E3";
  ASSERT_TRUE(qel::graphics::GFileCommandLine(line, settings));
  qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("Exam???.bmp*1-5").c_str(), 1, &settings, "", Record);
  ASSERT_NE(g, nullptr) << Errors();
  EXPECT_EQ(g->firstFrame, 1);  // the second frame, counted from 0
  EXPECT_EQ(g->frameCount, 2);
  ASSERT_NE(qel::graphics::GFileGet(g), 0);
  EXPECT_EQ(0, std::memcmp(g->pixels, frames_[1].pixels.data(), 12));
  qel::graphics::GFileClose(g);
}

TEST_F(Sequences, BadListLinesAreReportedWithTheirLine) {
  WriteText("bad.lst", "Exam001.bmp\nnothing-here.bmp\n");
  EXPECT_EQ(qel::graphics::GFileOpen(Path("bad.lst").c_str(), 1, nullptr, "", Record), nullptr);
  EXPECT_NE(Errors().find("nothing-here.bmp"), std::string::npos) << Errors();
  ClearReports();
  WriteText("bad2.lst", "Exam???.bmp*9-2\n");
  EXPECT_EQ(qel::graphics::GFileOpen(Path("bad2.lst").c_str(), 1, nullptr, "", Record), nullptr);
  EXPECT_NE(Errors().find("line 1"), std::string::npos) << Errors();
}

TEST_F(Sequences, SoundFileOpensWithoutPictures) {
  std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E'};
  wav.resize(44, 0);
  WriteBytes("s.wav", wav);
  qel::graphics::GFile* g = qel::graphics::GFileOpen(Path("s.wav").c_str(), 1, nullptr, "", Record);
  ASSERT_NE(g, nullptr) << Errors();
  EXPECT_EQ(g->kind, 512u);
  EXPECT_EQ(g->frameCount, 0);
  EXPECT_EQ(qel::graphics::GFileGet(g), 0);
  qel::graphics::GFileClose(g);
}

// A small list may not demand unbounded memory or time: expansion stops as
// soon as the names pass the frame limit, and the error names the list and
// the line where that happened, however deep the lists nest.
TEST_F(Sequences, ListsStopExpandingAtTheFrameLimit) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, text; the first is opened
    const char* expected;                                    // in the error
  };
  std::string series;
  for (int i = 0; i < 3; ++i) series += "Exam?????.bmp*1-99999\n";
  auto nested = [](const std::string& next, int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += next + "\n";
    return text;
  };
  const Case cases[] = {
      {"series lines", {{"series.lst", series}}, "series.lst line 3"},
      {"nested lists",
       {{"n1.lst", nested("n2.lst", 30)}, {"n2.lst", nested("n3.lst", 30)}, {"n3.lst", "Exam?????.bmp*1-99999\n"}},
       "n3.lst line 1"},
      {"nested lists naming nothing",
       {{"e1.lst", nested("e2.lst", 30)}, {"e2.lst", nested("e3.lst", 30)}, {"e3.lst", nested("e4.lst", 30)},
        {"e4.lst", nested("e5.lst", 30)}, {"e5.lst", "; nothing\n"}},
       "list files"},
  };
  for (const Case& c : cases) {
    for (const auto& [name, text] : c.files) WriteText(name, text);
    qel::input::InputSequence sequence;
    std::string error;
    EXPECT_FALSE(qel::input::ExpandInput(Path(c.files[0].first), sequence, error)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    EXPECT_LE(sequence.entries.size(), size_t{qel::graphics::kMaxFrames}) << c.what;
    ClearReports();
    EXPECT_EQ(qel::graphics::GFileOpen(Path(c.files[0].first).c_str(), 1, nullptr, "", Record), nullptr) << c.what;
    EXPECT_NE(Errors().find(c.expected), std::string::npos) << c.what << ": " << Errors();
  }
}

// A series' /S and /E pick from the series without listing the files left out.
TEST_F(Sequences, SeriesStartAndEndInAListPickFromTheSeries) {
  WriteText("pick.lst", "Exam???.bmp*1-99999 /S2 /E3\nExam???.bmp*2-5 /S4\n");
  qel::input::InputSequence sequence;
  std::string error;
  ASSERT_TRUE(qel::input::ExpandInput(Path("pick.lst"), sequence, error)) << error;
  ASSERT_EQ(sequence.entries.size(), 3u);
  EXPECT_EQ(sequence.entries[0].path, Path("Exam002.bmp"));
  EXPECT_EQ(sequence.entries[1].path, Path("Exam003.bmp"));
  EXPECT_EQ(sequence.entries[2].path, Path("Exam005.bmp"));
}

}  // namespace
}  // namespace gfxtest
