// The owned descriptor (platform/file_descriptor.h), the calls on an open
// file (platform/files.h) and the terminal questions (platform/terminal.h),
// each held against what the system itself reports.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/file_descriptor.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "tests/support/temp_dir.h"

namespace {

// True when `fd` names an open file of this process.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Fixture with a fresh temporary folder per test, where Make opens a named file for reading and
// writing, creating it or truncating it to empty, so each call yields a newly opened descriptor.
class Descriptors : public testing::Test {
 protected:
  // An empty path means the folder could not be made, and stopping here keeps every later open
  // from using a meaningless name.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  platform::FileDescriptor Make(const std::string& name) {
    return platform::OpenFile(dir_.File(name), O_RDWR | O_CREAT | O_TRUNC, 0644);
  }
  zthtest::TempDir dir_{"zanth_descriptors"};
};

// Three ownership rules are checked in turn: leaving scope closes the descriptor, a move hands it
// over and leaves the source empty, and assigning a new one closes the old. Then release gives the
// number away without closing it, and a new owner adopts it.
TEST_F(Descriptors, TheOwnerClosesOnceAndHandsOver) {
  int fd = -1;
  {
    const platform::FileDescriptor owner = Make("a");
    ASSERT_TRUE(owner);
    // The raw number is kept so fcntl can check it after the owner is gone.
    fd = owner.get();
    EXPECT_TRUE(IsOpen(fd));
  }
  // F_GETFD fails on a number that is not open, so this shows the destructor closed it. Nothing is
  // opened in between that could reuse the number.
  EXPECT_FALSE(IsOpen(fd));

  platform::FileDescriptor first = Make("b");
  fd = first.get();
  platform::FileDescriptor second = std::move(first);
  EXPECT_FALSE(first);
  EXPECT_EQ(second.get(), fd);
  // Make("c") runs while "b" is still held, so the new number cannot equal fd. Only the move
  // assignment that follows closes "b".
  second = Make("c");  // the one it held is closed
  EXPECT_NE(second.get(), fd);

  // After release the owner is empty and the number stays open, so nothing closes it twice.
  const int kept = second.release();
  EXPECT_FALSE(second);
  EXPECT_TRUE(IsOpen(kept));
  platform::FileDescriptor adopted(kept);
  // Close returns true and leaves the owner empty. A second Close on an empty owner also returns
  // true.
  EXPECT_TRUE(adopted.Close());
  EXPECT_FALSE(IsOpen(kept));
  EXPECT_FALSE(adopted);
  EXPECT_TRUE(adopted.Close());  // nothing held: nothing to fail
}

// Dropping a descriptor must not overwrite errno, so a caller can still report the failure that
// came before the close. ENOSPC is set by hand and must survive reset.
TEST_F(Descriptors, DroppingADescriptorKeepsErrnoForTheMessage) {
  platform::FileDescriptor fd = Make("a");
  ASSERT_TRUE(fd);
  errno = ENOSPC;
  fd.reset();
  EXPECT_EQ(errno, ENOSPC);
  // A failed OpenFile returns an empty owner and leaves the open's ENOENT.
  EXPECT_FALSE(platform::OpenFile(dir_.File("missing"), O_RDONLY));
  EXPECT_EQ(errno, ENOENT);
}

// WriteAt and ReadAt use explicit offsets and leave the file position alone, while Write advances
// it. "world" at 6 and "hello " at 0 give "hello world". Write "J" at position 0 gives "Jello
// world" and moves the position to 1. Seeking to 11 and writing "!" makes 12 bytes.
TEST_F(Descriptors, ReadsAndWritesGoWhereTheyAreAsked) {
  const platform::FileDescriptor fd = Make("data");
  ASSERT_TRUE(fd);
  EXPECT_EQ(platform::WriteAt(fd.get(), "world", 5, 6), 5u);
  EXPECT_EQ(platform::WriteAt(fd.get(), "hello ", 6, 0), 6u);
  ASSERT_EQ(platform::FilePosition(fd.get()), 0u);  // offsets leave the position alone
  EXPECT_EQ(platform::Write(fd.get(), "J", 1), 1u);
  EXPECT_EQ(platform::FilePosition(fd.get()), 1u);
  ASSERT_TRUE(platform::SetFilePosition(fd.get(), 11));
  EXPECT_EQ(platform::Write(fd.get(), "!", 1), 1u);
  EXPECT_TRUE(platform::SyncFile(fd.get()));

  char text[32] = {};
  // The buffer holds 32 bytes but the file has 12, so ReadAt returns the short count instead of
  // failing.
  EXPECT_EQ(platform::ReadAt(fd.get(), text, sizeof text, 0), 12u);  // short at the end
  EXPECT_EQ(std::string(text, 12), "Jello world!");
  EXPECT_EQ(platform::ReadAt(fd.get(), text, 4, 7), 4u);
  EXPECT_EQ(std::string(text, 4), "orld");
  // An offset past the end of the 12-byte file reads nothing and returns 0.
  EXPECT_EQ(platform::ReadAt(fd.get(), text, 4, 100), 0u);
}

// Each failing call returns 0 or false and leaves errno as the system set it: EBADF for writing
// through a read-only descriptor or using -1, and ESPIPE for a positioned write on a pipe.
TEST_F(Descriptors, FailuresLeaveTheSystemsReason) {
  // The temporary owner creates data.bin and closes at once, so the read-only open below finds it.
  ASSERT_TRUE(Make("data"));
  const platform::FileDescriptor readOnly = platform::OpenFile(dir_.File("data"), O_RDONLY);
  ASSERT_TRUE(readOnly);
  // errno is cleared so the check sees only what WriteAt set.
  errno = 0;
  EXPECT_EQ(platform::WriteAt(readOnly.get(), "x", 1, 0), 0u);
  EXPECT_EQ(errno, EBADF);
  char byte = 0;
  errno = 0;
  EXPECT_EQ(platform::ReadAt(-1, &byte, 1, 0), 0u);
  EXPECT_EQ(errno, EBADF);
  EXPECT_FALSE(platform::FilePosition(-1));
  EXPECT_FALSE(platform::SyncFile(-1));

  // A pipe has no offsets: WriteAt refuses, Write goes where the pipe stands.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Both pipe ends are adopted so they close when the test ends.
  const platform::FileDescriptor in(ends[0]), out(ends[1]);
  errno = 0;
  EXPECT_EQ(platform::WriteAt(out.get(), "ab", 2, 0), 0u);
  EXPECT_EQ(errno, ESPIPE);
  EXPECT_EQ(platform::Write(out.get(), "ab", 2), 2u);
  char got[2] = {};
  EXPECT_EQ(read(in.get(), got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "ab");
}

// O_APPEND is set at open to show MakeBlocking clears only O_NONBLOCK and keeps the other status
// flags. On -1 it returns false.
TEST_F(Descriptors, MakeBlockingClearsOnlyTheNonBlockingFlag) {
  const platform::FileDescriptor fd = platform::OpenFile(dir_.File("data"), O_RDWR | O_CREAT | O_NONBLOCK | O_APPEND);
  ASSERT_TRUE(fd);
  ASSERT_NE(fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_TRUE(platform::MakeBlocking(fd.get()));
  EXPECT_EQ(fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(fd.get(), F_GETFL) & O_APPEND, 0);
  EXPECT_FALSE(platform::MakeBlocking(-1));
}

TEST(Terminal, StandardErrorOnATerminalTellsItsWidth) {
  // Standard error moves to a pseudo-terminal 97 columns wide for the test.
  const platform::FileDescriptor master(posix_openpt(O_RDWR | O_NOCTTY));
  ASSERT_TRUE(master);
  ASSERT_EQ(grantpt(master.get()), 0);
  ASSERT_EQ(unlockpt(master.get()), 0);
  // ptsname names the terminal side of the pair. O_NOCTTY keeps it from becoming the process's
  // controlling terminal.
  const platform::FileDescriptor terminal = platform::OpenFile(ptsname(master.get()), O_RDWR | O_NOCTTY);
  ASSERT_TRUE(terminal);
  struct winsize size{};
  size.ws_row = 24;
  size.ws_col = 97;
  // TIOCSWINSZ sets the 97 columns that StandardErrorColumns must report while descriptor 2 points
  // here.
  ASSERT_EQ(ioctl(terminal.get(), TIOCSWINSZ, &size), 0);

  // A duplicate of the real standard error, put back right after the two queries so later output
  // does not go to the pseudo-terminal.
  const platform::FileDescriptor savedError(dup(STDERR_FILENO));
  ASSERT_TRUE(savedError);
  const bool wasTerminal = platform::StandardErrorIsTerminal();
  const int widthBefore = platform::StandardErrorColumns();
  ASSERT_GE(dup2(terminal.get(), STDERR_FILENO), 0);
  const bool isTerminal = platform::StandardErrorIsTerminal();
  const int width = platform::StandardErrorColumns();
  ASSERT_GE(dup2(savedError.get(), STDERR_FILENO), 0);

  EXPECT_TRUE(isTerminal);
  EXPECT_EQ(width, 97);
  // The values taken before the switch must agree with isatty on the restored descriptor. When
  // standard error is not a terminal, the width is 0.
  EXPECT_EQ(wasTerminal, isatty(STDERR_FILENO) == 1);
  if (!wasTerminal) EXPECT_EQ(widthBefore, 0);
}

// getpid returns pid_t, so it is cast to int, the type compared with ProcessId.
TEST(Process, TheIdIsTheSystems) { EXPECT_EQ(platform::ProcessId(), static_cast<int>(getpid())); }

}  // namespace
