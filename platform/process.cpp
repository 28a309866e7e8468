#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdlib>

#include "platform/file_descriptor.h"

extern char** environ;

namespace platform {
namespace {

// Children of ours that have not been collected. Entries are plain atomics
// so that the signal handler may walk them.
constexpr int kTrackedChildren = 256;
std::atomic<pid_t> gChildren[kTrackedChildren];
struct sigaction gPreviousHandler{};
std::atomic<bool> gHandlerInstalled{false};

void ReapTracked() {
  for (auto& entry : gChildren) {
    pid_t pid = entry.load();
    if (pid <= 0) continue;
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // ECHILD: someone else collected it (or SIGCHLD is ignored); forget it too.
    if (r == pid || (r < 0 && errno == ECHILD)) entry.compare_exchange_strong(pid, 0);
  }
}

void OnChildSignal(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  ReapTracked();
  if (gPreviousHandler.sa_flags & SA_SIGINFO) {
    if (gPreviousHandler.sa_sigaction) gPreviousHandler.sa_sigaction(sig, info, context);
  } else if (gPreviousHandler.sa_handler != SIG_DFL && gPreviousHandler.sa_handler != SIG_IGN) {
    gPreviousHandler.sa_handler(sig);
  }
  errno = savedErrno;
}

void InstallHandlerOnce() {
  bool expected = false;
  if (!gHandlerInstalled.compare_exchange_strong(expected, true)) return;
  struct sigaction action{};
  action.sa_sigaction = OnChildSignal;
  action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
  sigemptyset(&action.sa_mask);
  sigaction(SIGCHLD, &action, &gPreviousHandler);
}

void Track(pid_t pid) {
  for (auto& entry : gChildren) {
    pid_t empty = 0;
    if (entry.compare_exchange_strong(empty, pid)) return;
  }
  // More than kTrackedChildren programs still running: this one is collected
  // by nobody until the player ends, which is harmless.
}

// Owns the spawn settings for one start.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

constexpr int kProgramFd = 3;
constexpr const char* kProgramFdPath = "/proc/self/fd/3";

// Starts argv[0] (or the open file settings.programFd) with standard input
// from settings.stdinFd (/dev/null when it is negative), none of our other
// open files, no blocked signals and the default dispositions of the signals
// we handle, in settings.folder, in a session of its own or in ours. Returns
// 0 with the child in `pid`, else the errno value of the failure.
enum class Session { kOwn, kOurs };
int Spawn(const std::vector<std::string>& argv, const StartSettings& settings, Session session, pid_t& pid) {
  SpawnSetup setup;
  if (settings.stdinFd >= 0) {
    if (settings.stdinFd != 0) posix_spawn_file_actions_adddup2(&setup.actions, settings.stdinFd, 0);
  } else {
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  }
  // The program's file goes to descriptor 3 through a copy above it, so that
  // the duplication never meets itself (which would keep close-on-exec).
  FileDescriptor program;
  if (settings.programFd >= 0) {
    program.reset(::fcntl(settings.programFd, F_DUPFD_CLOEXEC, kProgramFd + 1));
    if (!program) return errno;
    posix_spawn_file_actions_adddup2(&setup.actions, program.get(), kProgramFd);
  }
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, program ? kProgramFd + 1 : kProgramFd);
  if (!settings.folder.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, settings.folder.c_str());

  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&setup.attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGQUIT);
  sigaddset(&signals, SIGCHLD);
  posix_spawnattr_setsigdefault(&setup.attributes, &signals);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                  (session == Session::kOwn ? POSIX_SPAWN_SETSID : 0));

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const char* path = program ? kProgramFdPath : args[0];
  return posix_spawn(&pid, path, &setup.actions, &setup.attributes, args.data(), environ);
}

}  // namespace

bool IsExecutableFile(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindProgramOnPath(std::string_view name) {
  assert(name.find('/') == std::string_view::npos);
  if (name.empty()) return {};
  const char* pathVar = std::getenv("PATH");
  std::string_view folders = pathVar ? pathVar : "/usr/local/bin:/usr/bin:/bin";
  size_t pos = 0;
  while (pos <= folders.size()) {
    size_t colon = folders.find(':', pos);
    if (colon == std::string_view::npos) colon = folders.size();
    std::string folder(folders.substr(pos, colon - pos));
    pos = colon + 1;
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + std::string(name);
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

int StartProgram(const std::vector<std::string>& argv, int stdinFd) {
  StartSettings settings;
  settings.stdinFd = stdinFd;
  return StartProgram(argv, settings);
}

int StartProgram(const std::vector<std::string>& argv, const StartSettings& settings) {
  assert(!argv.empty());
  InstallHandlerOnce();
  ReapTracked();

  pid_t pid = 0;
  const int err = Spawn(argv, settings, Session::kOwn, pid);
  if (err != 0) return err;
  Track(pid);
  // The program may have ended before it was tracked; its signal then found nothing.
  ReapTracked();
  return 0;
}

int RunProgramAndWait(const std::vector<std::string>& argv, int* exitStatus) {
  assert(!argv.empty());
  pid_t pid = 0;
  const int err = Spawn(argv, StartSettings{}, Session::kOurs, pid);
  if (err != 0) return err;
  // Not tracked: this caller collects it, and the SIGCHLD handler only
  // waits for the programs it tracks.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (exitStatus) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return 0;
}

void ReapStartedPrograms() { ReapTracked(); }

int StartedProgramsPending() {
  int n = 0;
  for (auto& entry : gChildren)
    if (entry.load() > 0) ++n;
  return n;
}

int ProcessId() { return static_cast<int>(::getpid()); }

void OnStopSignals(void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace platform
