// The status line in its terminal and log forms, messages, the overwrite
// question, the stop flag and the output guards.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "qelutil/console.h"
#include "qelutil/output_files.h"
#include "qelutil/progress.h"
#include "qelutil/qel_file.h"
#include "qelutil/status.h"
#include "qelutil/switches.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace qel;

// Captures the console with a clock the test moves.
class ConsoleCapture {
 public:
  // Points every console stream at string buffers, fakes both terminal flags and replaces the
  // clock with now_, so output and timing can be checked without a real terminal; the stop flag is
  // cleared so no earlier test can leave it set.
  explicit ConsoleCapture(bool terminal, std::string input = "") : in_(std::move(input)) {
    Console c;
    c.out = &out_;
    c.err = &err_;
    c.in = &in_;
    c.inputIsTerminal = terminal;
    c.errorIsTerminal = terminal;
    c.clockMs = [this] { return now_; };
    SetConsole(c);
    ClearStop();
  }
  // Restores the normal console and clears the stop flag again, so a test that requested a stop
  // does not leak it into the next test.
  ~ConsoleCapture() {
    ResetConsole();
    ClearStop();
  }
  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }
  // Moves the fake clock forward; nothing else changes now_, so time only passes when a test asks.
  void Advance(uint64_t ms) { now_ += ms; }

 private:
  std::ostringstream out_;
  std::ostringstream err_;
  std::istringstream in_;
  uint64_t now_ = 1000000;
};

TEST(StatusLine, FormatShowsPercentElapsedAndTimeLeft) {
  // The percent and time left come from the "N of M" numbers: 25 of 100 after 10 s is 25%, and the
  // remaining 75 frames at the same rate need 10 * 75 / 25 = 30 s.
  EXPECT_EQ(FormatStatusLine("Analyzing frame 25 of 100", 10000), "Analyzing frame 25 of 100  25%  0:10 elapsed  0:30 left");
  EXPECT_EQ(FormatStatusLine("Creating output file...", 3000), "Creating output file...  0:03 elapsed");
  // With 0 frames done the percent is 0, but there is no rate to estimate from, so no time left is
  // shown.
  EXPECT_EQ(FormatStatusLine("frame 0 of 10", 500), "frame 0 of 10  0%  0:00 elapsed");
  // A total of 0 gives no percent at all, only the elapsed time.
  EXPECT_EQ(FormatStatusLine("frame 12 of 0", 500), "frame 12 of 0  0:00 elapsed");
}

TEST(StatusLine, TerminalRedrawsInPlaceLogWritesLinesNowAndThen) {
  ProgressLine live(ProgressLine::Mode::kLive);
  // A live line starts with a carriage return and ends with the erase-to-end-of-line sequence, and
  // has no newline, so the next update overwrites it.
  const std::string first = live.Update("frame 1 of 4", false, 1000, 0);
  EXPECT_EQ(first.front(), '\r');
  EXPECT_EQ(first.find('\n'), std::string::npos);
  EXPECT_NE(first.find("\x1b[K"), std::string::npos);
  // Clear erases only once; a second call has nothing on screen to erase and returns an empty
  // string.
  EXPECT_EQ(live.Clear(), "\r\x1b[K");
  EXPECT_EQ(live.Clear(), "");  // nothing on screen any more
  // Redraw returns exactly the last drawn text, so a line cleared for a message can be put back
  // unchanged.
  EXPECT_EQ(live.Redraw(), first);
  live.Update("frame 2 of 4", false, 2000, 0);
  // Finish moves past a line that is still shown by ending it with a newline.
  EXPECT_EQ(live.Finish(), "\n");

  ProgressLine log(ProgressLine::Mode::kPlain);
  EXPECT_EQ(log.Update("frame 1 of 400", false, 0, 0), "frame 1 of 400  0%  0:00 elapsed  0:00 left\n");
  // Plain updates are rate limited: 5000 ms after the first line is too soon.
  EXPECT_EQ(log.Update("frame 2 of 400", false, 5000, 0), "");  // too soon
  EXPECT_EQ(log.Update("Zanthing", true, 6000, 0), "Zanthing  0:06 elapsed\n");  // status texts at once
  // The gap is measured from the last printed line: 15000 is only 9000 ms after the status at
  // 6000, but 16000 is 10000 ms after it and is printed.
  EXPECT_EQ(log.Update("frame 3 of 400", false, 15000, 0), "");
  EXPECT_NE(log.Update("frame 9 of 400", false, 16000, 0), "");
  // Plain output is finished lines, so there is never anything to clear or finish.
  EXPECT_EQ(log.Clear(), "");
  EXPECT_EQ(log.Finish(), "");

  ProgressLine narrow(ProgressLine::Mode::kLive, 20);
  // At width 20 the text is cut to 19 characters, "Analyzing frame 1 o", leaving the last column
  // free, and the percent and times are lost with the cut.
  EXPECT_EQ(narrow.Update("Analyzing frame 1 of 4", false, 0, 0), "\rAnalyzing frame 1 o\x1b[K");

  ProgressLine off(ProgressLine::Mode::kOff);
  // Off mode prints nothing, not even status texts that would otherwise show at once.
  EXPECT_EQ(off.Update("Zanthing", true, 0, 0), "");
}

TEST(Status, MessagesAndTheLiveLineShareStandardError) {
  ConsoleCapture console(/*terminal=*/true);
  StatusInit(0, false);
  StatusOpen("Zanth", "Zanther compressor.\r\nSecond line");
  StatusSet("Analyzing frame 1 of 2");
  // Errors go to standard error after a colon, while info messages below go to standard output;
  // both have their CRLF pairs turned into plain newlines.
  StatusMessage("Error writing to disk - probably out of disk space.", qel::MessageKind::kError);
  StatusMessage("Report\r\nline two", qel::MessageKind::kInfo);
  StatusClose(true);
  EXPECT_EQ(console.out(), "Report\nline two\n");
  const std::string err = console.err();
  // The banner is the first output on standard error, with its CRLF turned into a newline.
  EXPECT_EQ(err.rfind("Zanther compressor.\nSecond line\n", 0), 0u);
  // The live line is cleared before the error and drawn again after it.
  const size_t clear = err.find("\r\x1b[K");
  const size_t message = err.find(": Error writing to disk - probably out of disk space.\n");
  ASSERT_NE(clear, std::string::npos);
  ASSERT_NE(message, std::string::npos);
  EXPECT_LT(clear, message);
  // After the error the live line is drawn again further on in the output.
  EXPECT_NE(err.find("\rAnalyzing frame 1 of 2", message), std::string::npos);
  EXPECT_EQ(err.back(), '\n');
}

// The closing summary is the last thing printed: the live line is taken
// away before it and never drawn again.
TEST(Status, TheSummaryIsTheLastThingPrinted) {
  ConsoleCapture console(/*terminal=*/true);
  StatusInit(0, false);
  StatusOpen("Zanth", "banner");
  StatusSet("Zanthing frame 107 of 120");
  // Retiring takes the live line away before the summary, and the later StatusSet must not bring
  // it back.
  StatusRetire();
  StatusMessage("Zanthed in 1.0 seconds.", qel::MessageKind::kInfo);
  StatusMessage("Warning: the sound was cut.", qel::MessageKind::kError);
  StatusSet("Zanthing frame 120 of 120");
  StatusClose(true);
  EXPECT_EQ(console.out(), "Zanthed in 1.0 seconds.\n");
  const std::string err = console.err();
  const size_t cleared = err.rfind("\r\x1b[K");
  ASSERT_NE(cleared, std::string::npos) << err;
  // Nothing follows the last clear but the warning, so the frame 120 update never reached the
  // screen.
  EXPECT_EQ(err.substr(cleared), "\r\x1b[K" + ProgramName() + ": Warning: the sound was cut.\n");
}

TEST(Status, OptionZeroSilencesTheStatusLine) {
  ConsoleCapture console(/*terminal=*/true);
  // The second argument true silences everything on standard error, the banner included, while
  // info messages still reach standard output.
  StatusInit(0, true);
  StatusOpen("Zanth", "banner");
  StatusSet("Analyzing frame 1 of 2");
  StatusMessage("done", qel::MessageKind::kInfo);
  StatusClose(true);
  // Restores the normal setting so the silence does not carry over to later tests.
  StatusInit(0, false);
  EXPECT_EQ(console.err(), "");
  EXPECT_EQ(console.out(), "done\n");
}

TEST(Progress, StandardRoutineKinds) {
  ConsoleCapture console(/*terminal=*/false);
  StatusInit(0, false);
  int cancelled = 0;
  // The callback counts cancellations so the test can check it runs once.
  StatusOpen("Sound Processor", "", [&] { ++cancelled; });
  // A status returns false, meaning the work goes on, and is shown at once.
  EXPECT_FALSE(StandardProgress("Reading", qel::ProgressKind::kStatus));
  EXPECT_FALSE(StandardProgress("frame 1 of 10", qel::ProgressKind::kUpdate));  // within 250 ms: not shown
  console.Advance(300);
  EXPECT_FALSE(StandardProgress("frame 2 of 10", qel::ProgressKind::kUpdate));
  // An error is printed and returns true, which sets the stop flag and calls the cancel callback.
  EXPECT_TRUE(StandardProgress("Cannot read x.wav", qel::ProgressKind::kError));
  EXPECT_TRUE(StopRequested());
  // With the stop flag set, even a plain update now returns true.
  EXPECT_TRUE(StandardProgress("frame 3 of 10", qel::ProgressKind::kUpdate));
  // The callback ran for the error but not again for the later update that also returned true.
  EXPECT_EQ(cancelled, 1);  // once only
  StatusClose(false);
  const std::string err = console.err();
  EXPECT_NE(err.find("Reading"), std::string::npos);
  EXPECT_EQ(err.find("frame 1 of 10"), std::string::npos);
  EXPECT_NE(err.find("Cannot read x.wav\n"), std::string::npos);
  ClearStop();
  // kStop asks for a stop directly, with no message to show.
  EXPECT_TRUE(StandardProgress("", qel::ProgressKind::kStop));
  EXPECT_TRUE(StopRequested());
  ClearStop();
  // Used through the routine pointer, the answers are ints: 0 to go on and 1 to stop, and a null
  // text is accepted for a status.
  const ProgressRoutine routine = StandardProgressRoutine;
  EXPECT_EQ(routine(nullptr, qel::ProgressKind::kStatus), 0);
  EXPECT_EQ(routine("bad", qel::ProgressKind::kError), 1);
}

TEST(Progress, InterruptAndTerminateOnlySetTheStopFlag) {
  InstallStopHandler();
  for (int signal : {SIGINT, SIGTERM}) {
    ClearStop();
    // The handler turns the signal into the stop flag instead of ending the process, so raise
    // returns and the test goes on.
    ASSERT_EQ(raise(signal), 0);  // the process lives on
    EXPECT_TRUE(StopRequested());
  }
  ClearStop();
}

TEST(Overwrite, RefusesWithoutTerminalAsksWithOne) {
  zthtest::TempDir dir("qel_over");
  const std::string existing = dir.File("out.zth");
  std::ofstream(existing) << "old";
  {
    ConsoleCapture console(/*terminal=*/false);
    // A file that does not exist yet can always be written, with no question asked.
    EXPECT_TRUE(overwrite(dir.File("new.zth"), 0));
    // Without a terminal no one can answer, so an existing file is refused and the message points
    // to the /O switch.
    EXPECT_FALSE(overwrite(existing, 0));
    EXPECT_NE(console.err().find("/O"), std::string::npos);
  }
  {
    // With a terminal and "y" on the input, the user is asked and the answer allows the overwrite.
    ConsoleCapture console(/*terminal=*/true, "y\n");
    EXPECT_TRUE(overwrite(existing, 0));
    EXPECT_NE(console.err().find("Overwrite"), std::string::npos);
  }
  // A "no" (or the end of the input) keeps the file and says that nothing was written.
  for (const char* answer : {"n\n", ""}) {
    ConsoleCapture console(/*terminal=*/true, answer);
    EXPECT_FALSE(overwrite(existing, 0));
    EXPECT_NE(console.err().find(": '" + existing + "' was kept; nothing was written.\n"), std::string::npos)
        << console.err();
  }
}

TEST(OutputFiles, DuplicatesAndTemporaryNames) {
  zthtest::TempDir dir("qel_dup");
  ConsoleCapture console(false);
  const std::string in = dir.File("in.bmp");
  std::ofstream(in) << "x";
  // An output that names the input is refused, whether it is the same text or reaches the same
  // file through "/./".
  EXPECT_FALSE(CheckForDup(in, in));
  EXPECT_FALSE(CheckForDup(in, dir.path() + "/./in.bmp"));
  EXPECT_TRUE(CheckForDup(in, dir.File("out.zth")));
  // The path climbs out of the folder and back in through "..", so it names the same a.zth;
  // neither file needs to exist for the match.
  EXPECT_FALSE(CheckForDup(dir.File("a.zth"), dir.path() + "/../" + dir.path().substr(dir.path().rfind('/') + 1) + "/a.zth"));
  EXPECT_NE(console.err().find("also an input"), std::string::npos);

  // GetTempName creates the file it names, so a second call with the same arguments must pick
  // another name.
  const std::string a = GetTempName(dir.path(), "zth", 42);
  const std::string b = GetTempName(dir.path(), "zth", 42);
  EXPECT_NE(a, b);  // the first is taken now
  EXPECT_EQ(a.rfind(dir.path() + "/", 0), 0u);
  // The folder now holds in.bmp and both temporary files.
  EXPECT_EQ(dir.Entries().size(), 3u);
  // FolderOf keeps the trailing slash.
  EXPECT_EQ(FolderOf(a), dir.path() + "/");
}

TEST(OutputGuard, OldOutputSurvivesFailureAndCancel) {
  zthtest::TempDir dir("qel_guard");
  const std::string out = dir.File("movie.zth");
  std::ofstream(out) << "old";
  ConsoleCapture console(false);
  {
    // Failure: the run returns without committing.
    OutputGuard guard(out);
    ASSERT_TRUE(guard.ok());
    // The QelFilePtr is declared after the guard, so it is destroyed and closes the file before
    // the guard removes the temporary file.
    QelFilePtr f(QelFileCreate(0, guard.tempPath()));
    QelFilePut32(f.get(), 1);
  }
  // Without a commit, the temporary file is removed and the old output is left as it was.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"movie.zth"});
  {
    // Cancel: Ctrl+C set the stop flag before the commit.
    OutputGuard guard(out);
    QelFile* f = QelFileCreate(0, guard.tempPath());
    QelFilePut32(f, 1);
    QelFileClose(f);
    RequestStop();
    // A stop requested before the commit makes Commit fail, and the temporary file is still
    // removed.
    EXPECT_FALSE(guard.Commit());
    ClearStop();
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"movie.zth"});
  {
    std::ifstream old(out);
    std::string text;
    old >> text;
    EXPECT_EQ(text, "old");
  }
  {
    OutputGuard guard(out);
    QelFile* f = QelFileCreate(0, guard.tempPath());
    // Little-endian, 0x0A776E is the bytes 6E 77 0A 00, so the committed file reads back as the
    // word "nw".
    QelFilePut32(f, 0x0A776E);  // "nw\n"
    ASSERT_TRUE(QelFileClose(f));
    EXPECT_TRUE(guard.Commit());
  }
  // After a commit the temporary file has replaced the output, and no extra entry is left behind.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"movie.zth"});
  std::ifstream now(out);
  std::string text;
  now >> text;
  EXPECT_EQ(text, "nw");

  {
    // The temporary file exists while the guard lives and is deleted when it goes out of scope.
    TempFileGuard temp(GetTempName(dir.path(), "run", 1));
    EXPECT_EQ(dir.Entries().size(), 2u);
  }
  EXPECT_EQ(dir.Entries().size(), 1u);
}

}  // namespace
