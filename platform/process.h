#pragma once
// Starting other programs without a shell, and collecting them when they end.
//
// A started program runs on its own: it gets its own session, the default
// signal dispositions, standard input from the given descriptor (or
// /dev/null), the player's standard output and error, and none of the
// player's other open files. Nobody waits for it; its exit status is collected
// by a SIGCHLD handler (installed at the first start, chaining to any handler
// that was there) and by ReapStartedPrograms, so ended programs never linger
// as zombies.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How StartProgram starts a program, beyond its words.
struct StartSettings {
  int stdinFd = -1;    // standard input; /dev/null when negative
  std::string folder;  // the folder it begins in; "" for the player's own
  // When not negative, an open file (O_PATH is enough) that is started
  // instead of the file argv[0] names: the file that was checked is the file
  // that runs, whatever happens to the names meanwhile. A "#!" script works
  // too: the program gets the file as descriptor 3, open, and its path is
  // /proc/self/fd/3. argv[0] stays as given.
  int programFd = -1;
};

// Starts argv[0] (a path: it is not looked up on PATH) with `argv`.
// Returns 0 when the program runs, else the errno value of the failure
// (ENOENT, EACCES, ENOEXEC, ENOMEM, ...). `argv` must not be empty.
int StartProgram(const std::vector<std::string>& argv, const StartSettings& settings);
int StartProgram(const std::vector<std::string>& argv, int stdinFd = -1);

// Starts argv[0] like StartProgram (standard input from /dev/null) and waits
// for it to end. Returns 0 when it ran (its exit status in `exitStatus`,
// -1 when a signal ended it), else the errno value of the failure.
int RunProgramAndWait(const std::vector<std::string>& argv, int* exitStatus = nullptr);

// The full path of an executable regular file called `name` in one of the
// folders of PATH; "" when there is none. `name` holds no "/".
std::string FindProgramOnPath(std::string_view name);

// True when `path` is a regular file that may be executed.
bool IsExecutableFile(const std::string& path);

// Collects every started program that has ended. Safe at any time.
void ReapStartedPrograms();

// Started programs not yet collected (tests).
int StartedProgramsPending();

// This process's id (getpid(2)).
int ProcessId();

// Calls `handler` when the process is asked to stop (SIGINT, SIGTERM),
// through sigaction(2) without flags: a system call the signal interrupts
// fails with EINTR. The handler may do only what a signal handler may, such
// as setting a lock-free flag.
void OnStopSignals(void (*handler)(int));

}  // namespace platform
