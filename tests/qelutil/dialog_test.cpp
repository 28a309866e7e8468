// The dialog host: the worker runs on its own thread, its fields reach the
// console, Ctrl+C becomes the Cancel button, and questions without a terminal
// take their default answer.

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "qelutil/console.h"
#include "qelutil/dialog.h"
#include "qelutil/progress.h"

namespace {

using namespace qel;

// The console's streams are redirected into string streams and its clock always returns 0.
// TearDown clears the stop flag so that a stop request cannot reach the next test.
class DialogConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    Console c;
    c.out = &out_;
    c.err = &err_;
    c.in = &in_;
    c.clockMs = [] { return uint64_t{0}; };
    SetConsole(c);
  }
  void TearDown() override {
    ResetConsole();
    ClearStop();
  }
  std::ostringstream out_;
  std::ostringstream err_;
  std::istringstream in_;
};

// The worker's return value becomes QelDialogInit's result. Field ids 301 and 307 are printed as
// labelled lines on out. Field 302, the progress and field 305 form the status line on err, next
// to the error message.
TEST_F(DialogConsole, WorkerRunsApartAndItsFieldsAreShown) {
  const std::thread::id host = std::this_thread::get_id();
  std::thread::id workerThread;
  const int result = QelDialogInit(
      0, "player.exe out.exe \"/f\" a.zth", 10, false,
      [&](const std::string& line, QelDialog& dialog) {
        workerThread = std::this_thread::get_id();
        EXPECT_EQ(line, "player.exe out.exe \"/f\" a.zth");
        dialog.SetText(301, "out.exe");
        dialog.SetText(307, "Projecting: 12,288 bytes");
        dialog.SetText(302, "Opening input files...");
        dialog.SetProgress(40);
        dialog.SetText(305, "0:01");
        // Without a terminal a question takes its default answer.
        EXPECT_TRUE(QelDialogAsk("Go on?", true));
        EXPECT_FALSE(QelDialogAsk("Stop?", false));
        QelDialogMessage("Error opening the input EXE file.", qel::MessageKind::kError);
        return 8002;
      },
      nullptr);
  EXPECT_EQ(result, 8002);
  EXPECT_NE(workerThread, host);
  EXPECT_NE(out_.str().find("Output file: out.exe\n"), std::string::npos);
  EXPECT_NE(out_.str().find("File size: Projecting: 12,288 bytes\n"), std::string::npos);
  EXPECT_NE(err_.str().find("Error opening the input EXE file.\n"), std::string::npos);
  EXPECT_NE(err_.str().find("Opening input files...  40%  Elapsed: 0:01"), std::string::npos);
  EXPECT_EQ(err_.str().find("Go on?"), std::string::npos);  // never asked
}

// The worker requests a stop and then spins until cancel is set. Only the button handler sets it,
// and the handler must run on the host thread with id 2, so the test would hang if the host never
// turned the stop into a Cancel press.
TEST_F(DialogConsole, CtrlCPressesCancelOnTheHostThread) {
  std::atomic<bool> cancel{false};
  std::thread::id buttonThread;
  const std::thread::id host = std::this_thread::get_id();
  const int result = QelDialogInit(
      0, "", 10, false,
      [&](const std::string&, QelDialog&) {
        RequestStop();  // as the signal handler does
        while (!cancel) std::this_thread::yield();
        return 8001;
      },
      [&](int id, QelDialog& dialog) {
        buttonThread = std::this_thread::get_id();
        EXPECT_EQ(id, 2);
        cancel = true;
        dialog.SetText(2, "Cancelling...");
        dialog.EnableButton(2, false);
        return 1;
      });
  EXPECT_EQ(result, 8001);
  EXPECT_EQ(buttonThread, host);
  // The stop request is cleared once it has been turned into the button press.
  EXPECT_FALSE(StopRequested());
}

}  // namespace
