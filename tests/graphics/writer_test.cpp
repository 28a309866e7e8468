// A cancelled or failed write leaves no output file and no temporary file;
// an older output survives it; names the writer leaves alone.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "qelutil/graphics/writers/qel_oflic.h"
#include "tests/graphics/graphics_fixture.h"

namespace gfxtest {
namespace {

// The film is three 32-by-16, 64-colour frames, each with a different pattern.
std::vector<Frame> Film() { return {Pattern(32, 16, 64, 0), Pattern(32, 16, 64, 1), Pattern(32, 16, 64, 2)}; }

// The writer tests are repeated for each output extension listed in the instantiation below.
class Writers : public TempFolder, public ::testing::WithParamInterface<const char*> {};

TEST_P(Writers, CancelledRunLeavesNothing) {
  const std::string name = Path(std::string("out.") + GetParam());
  StopAfter(2);  // the callback asks to stop while the second frame is written
  EXPECT_FALSE(WriteFrames(name, Film()));
  // An empty folder means neither the output file nor any temporary file was left behind.
  EXPECT_TRUE(Files().empty()) << Files().front();
}

TEST_P(Writers, DroppedOutputLeavesNothingAndKeepsTheOldFile) {
  const std::string name = Path(std::string("out.") + GetParam());
  // This older, unrelated file must survive the dropped output.
  std::ofstream(Path("keep.txt")) << "x";
  const Frame f = Film()[0];
  // Three frames are announced, but only one is written before the output is dropped.
  qel::graphics::OGFile* w = qel::graphics::OGFileCreate(nullptr, name.c_str(), 3, 10, 1, 32, 16, 32, Record, qel::graphics::kOGFileOverwrite, 1);
  ASSERT_NE(w, nullptr) << Errors();
  ASSERT_TRUE(qel::graphics::OGFilePut(w, f.pixels.data(), f.palette.data()));
  // Closing with false discards the output, and the close reports false.
  EXPECT_FALSE(qel::graphics::OGFileClose(w, false));
  EXPECT_EQ(Files(), std::vector<std::string>{"keep.txt"});
}

// A writer is told how many frames come; one more fails the output instead
// of extending it (a series would go on to names nobody checked).
TEST_P(Writers, MoreFramesThanAnnouncedFail) {
  const std::string name = Path(std::string("out.") + GetParam());
  const std::vector<Frame> film = Film();
  // Two frames are announced, and flag 0 gives no overwrite permission.
  qel::graphics::OGFile* w = qel::graphics::OGFileCreate(nullptr, name.c_str(), 2, 10, 1, 32, 16, 32, Record, 0, 1);
  ASSERT_NE(w, nullptr) << Errors();
  EXPECT_TRUE(qel::graphics::OGFilePut(w, film[0].pixels.data(), film[0].palette.data()));
  EXPECT_TRUE(qel::graphics::OGFilePut(w, film[1].pixels.data(), film[1].palette.data()));
  // The third frame is refused, and writeError is set. The close that follows then fails even
  // though keeping was asked for, and no file remains.
  EXPECT_FALSE(qel::graphics::OGFilePut(w, film[2].pixels.data(), film[2].palette.data()));
  EXPECT_TRUE(w->writeError);
  EXPECT_FALSE(qel::graphics::OGFileClose(w, true));
  EXPECT_TRUE(Files().empty()) << Files().front();
  EXPECT_NE(Errors().find("more frames"), std::string::npos) << Errors();
}

INSTANTIATE_TEST_SUITE_P(Formats, Writers, ::testing::Values("bmp", "pcx", "tga", "jpg", "tif", "gif", "png", "flc", "avi"));

TEST_F(TempFolder, ExistingOutputIsKeptWithoutOverwrite) {
  std::ofstream(Path("out.gif")) << "old";
  // Without kOGFileOverwrite, creating over an existing file fails and leaves its content "old"
  // untouched.
  EXPECT_EQ(qel::graphics::OGFileCreate(nullptr, Path("out.gif").c_str(), 1, 10, 1, 8, 8, 8, Record, 0, 1), nullptr);
  std::ifstream in(Path("out.gif"));
  std::string content;
  in >> content;
  EXPECT_EQ(content, "old");
  EXPECT_EQ(Files(), std::vector<std::string>{"out.gif"});
}

TEST_F(TempFolder, ZantherNamesAreLeftToTheCompressor) {
  // With kOGFileLeaveZanther a .zth name is declined silently. Without the flag it is reported as
  // an error.
  EXPECT_EQ(qel::graphics::OGFileCreate(nullptr, Path("a.zth").c_str(), 1, 10, 1, 8, 8, 8, Record, qel::graphics::kOGFileLeaveZanther, 1), nullptr);
  EXPECT_EQ(Errors(), "");
  EXPECT_EQ(qel::graphics::OGFileCreate(nullptr, Path("a.zth").c_str(), 1, 10, 1, 8, 8, 8, Record, 0, 1), nullptr);
  EXPECT_NE(Errors(), "");
  ClearReports();
  // An unknown extension, or a folder that does not exist, fails with a report that names the
  // file, and no file is created.
  EXPECT_EQ(qel::graphics::OGFileCreate(nullptr, Path("a.xyz").c_str(), 1, 10, 1, 8, 8, 8, Record, 0, 1), nullptr);
  EXPECT_NE(Errors().find("a.xyz"), std::string::npos);
  ClearReports();
  EXPECT_EQ(qel::graphics::OGFileCreate(nullptr, Path("no/such/folder/a.gif").c_str(), 1, 10, 1, 8, 8, 8, Record, 0, 1), nullptr);
  EXPECT_NE(Errors().find("a.gif"), std::string::npos);
  EXPECT_TRUE(Files().empty());
}

TEST_F(TempFolder, SeriesNamesFillQuestionMarks) {
  ASSERT_TRUE(WriteFrames(Path("Shot??.pcx"), Film()));
  // The two question marks become a two-digit frame number that starts at 01.
  EXPECT_EQ(Files(), (std::vector<std::string>{"Shot01.pcx", "Shot02.pcx", "Shot03.pcx"}));
}

// A disk that fills up: the file-size limit makes writes fail part-way.
TEST_F(TempFolder, WriteErrorIsStickyAndLeavesNothing) {
  for (const char* ext : {"avi", "flc", "bmp", "gif"}) {
    const std::string name = Path(std::string("big.") + ext);
    // Each format runs in a child process, so the file-size limit and the ignored signal do not
    // reach the test process.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // SIGXFSZ normally ends the process. With the signal ignored, a write past the limit fails
      // with an error instead.
      std::signal(SIGXFSZ, SIG_IGN);
      // Limiting files to 20000 bytes stops each output well before its twelve frames of 160 * 120
      // = 19200 pixel bytes each are written.
      rlimit limit{20000, 20000};
      setrlimit(RLIMIT_FSIZE, &limit);
      std::vector<Frame> frames;
      for (int i = 0; i < 12; ++i) frames.push_back(Pattern(160, 120, 256, i));
      const int row = 160;
      qel::graphics::OGFile* w = qel::graphics::OGFileCreate(nullptr, name.c_str(), 12, 10, 1, 160, 120, row, nullptr, qel::graphics::kOGFileOverwrite, 1);
      if (!w) _exit(2);
      bool failed = false;
      for (const Frame& f : frames) {
        if (!qel::graphics::OGFilePut(w, f.pixels.data(), f.palette.data())) {
          failed = true;
          break;
        }
      }
      const bool sticky = !failed || w->writeError;
      const bool kept = qel::graphics::OGFileClose(w, true);
      // The exit codes mean: 0 for a sticky failure that was also refused at close, 3 for a close
      // that claimed success, 4 for a failed put without writeError, and 2 for a failed create.
      _exit(kept ? 3 : sticky ? 0 : 4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ext;
    EXPECT_TRUE(Files().empty()) << ext << ": " << Files().front();
  }
}

TEST_F(TempFolder, FlicWriterRejectsBadSizesAndFailedCloses) {
  // A width of 0 or 70000 is rejected at creation.
  EXPECT_EQ(qel::graphics::QelOFlicCreate(Path("a.flc").c_str(), 0, 10, 50), nullptr);
  EXPECT_EQ(qel::graphics::QelOFlicCreate(Path("a.flc").c_str(), 70000, 10, 50), nullptr);
  qel::graphics::QelOFlic* f = qel::graphics::QelOFlicCreate(Path("a.flc").c_str(), 4, 4, 50);
  ASSERT_NE(f, nullptr);
  // Closing a flic that has no frames reports failure and removes the file.
  EXPECT_FALSE(qel::graphics::QelOFlicClose(f));  // no frames: nothing to keep
  EXPECT_TRUE(Files().empty());
}

}  // namespace
}  // namespace gfxtest
