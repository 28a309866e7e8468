// Failed and cancelled runs: exit code 1, a message, and nothing left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "qelutil/console.h"
#include "qelutil/progress.h"
#include "tests/compressor/compressor_fixture.h"
#include "tests/support/temp_dir.h"

namespace zthtest {
namespace {

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Failures : public ::testing::Test {
 protected:
  void SetUp() override {
    input_ = dir_.File("in.flc");
    // Every test starts from 20 smooth 64x48 frames.
    ASSERT_TRUE(WriteMovie(input_, MakeMovie(64, 48, 20, 0), 64, 48));
  }
  TempDir dir_;
  std::string input_;
};

TEST_F(Failures, MissingOrUnreadableInput) {
  // The message must name the file that failed.
  ZanthCRun run = RunZanthC(Quote(dir_.File("missing.flc")) + " " + Quote(dir_.File("o.zth")));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("missing.flc"), std::string::npos) << run.err;
  std::ofstream(dir_.File("junk.flc")) << "this is not a flic at all";
  run = RunZanthC(Quote(dir_.File("junk.flc")) + " " + Quote(dir_.File("o.zth")));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("junk.flc"), std::string::npos) << run.err;
  // Only the files made by the test may remain, so neither failed run left an output or temporary
  // file.
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"in.flc", "junk.flc"}));
}

TEST_F(Failures, OutputNamingTheInputIsRefused) {
  // Even /O does not allow the input to be overwritten.
  const ZanthCRun run = RunZanthC(Quote(input_) + " " + Quote(input_) + " /O");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"in.flc"}));
}

TEST_F(Failures, ExistingOutputIsKeptWithoutO) {
  const std::string output = dir_.File("o.zth");
  std::ofstream(output) << "old";
  const ZanthCRun run = RunZanthC(Quote(input_) + " " + Quote(output));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("/O"), std::string::npos) << run.err;
  EXPECT_EQ(ReadAll(output), "old");
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"in.flc", "o.zth"}));
}

TEST_F(Failures, CtrlCStopsTheRunAndLeavesTheOldOutput) {
  // A handler is installed before SIGINT is raised, because the default action for that signal
  // ends the process.
  qel::InstallStopHandler();
  for (const char* name : {"o.zth", "o.gif"}) {
    const std::string output = dir_.File(name);
    std::ofstream(output) << "old";
    zanthc::Hooks hooks;
    int frames = 0;
    hooks.reconstruction = [&](int32_t frame, const uint8_t*, int32_t, int32_t, const uint8_t*) {
      ++frames;
      // The signal arrives while frame 3 is reported, so a fourth call counts frames 0 to 3 and
      // none follow.
      if (frame == 3) raise(SIGINT);
    };
    std::ostringstream out, err;
    qel::Console console;
    console.out = &out;
    console.err = &err;
    qel::SetConsole(console);
    qel::ClearStop();
    const int code = zanthc::ZanthCMain(Quote(input_) + " " + Quote(output) + " /O", hooks);
    qel::ResetConsole();
    qel::ClearStop();
    EXPECT_EQ(code, 1) << name;
    EXPECT_EQ(frames, 4) << "the run stops at the next frame";
    EXPECT_NE(err.str().find("Stopped - no output was written."), std::string::npos) << err.str();
    EXPECT_EQ(ReadAll(output), "old") << name;
    // The old file is removed so the listing shows whether the cancelled run left anything else.
    std::filesystem::remove(output);
    EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"in.flc"})) << name;
  }
}

// A full disk: the run is made in a child process whose files may not grow
// beyond a few kilobytes.
TEST_F(Failures, FullDiskEndsWithAMessageAndNoFiles) {
  // The log lives in its own directory, so it never appears in dir_'s listing.
  TempDir logDir;
  const std::string log = logDir.File("err.txt");
  for (const char* name : {"o.zth", "o.flc"}) {
    // The size limit is set only in a forked child, so the test process keeps writing freely.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::ofstream errFile(log);
      std::ostringstream out;
      qel::Console console;
      console.out = &out;
      console.err = &errFile;
      qel::SetConsole(console);
      // With SIGXFSZ ignored, a write beyond the limit fails with an error instead of killing the
      // child, so the compressor's own message is tested.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{20000, 20000};
      setrlimit(RLIMIT_FSIZE, &limit);
      const int code = zanthc::ZanthCMain(Quote(input_) + " " + Quote(dir_.File(name)) + " /N0 /K0");
      errFile.flush();
      // _exit ends the child without running the parent's exit handlers a second time.
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must end through exit, not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << name;
    EXPECT_NE(ReadAll(log).find("Error writing to disk - probably out of disk space."), std::string::npos)
        << name << ": " << ReadAll(log);
    EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"in.flc"})) << name;
  }
}

}  // namespace
}  // namespace zthtest
