#pragma once
// Runs a program as a user would and collects what it said: standard output
// and standard error apart, the exit code, with an optional environment and
// standard input. No shell is involved, so arguments need no quoting.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"

extern char** environ;

namespace zthtest {

struct ProgramResult {
  int exitCode = -1;  // -1 when the program did not end normally
  std::string out;
  std::string err;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The test's own environment with `env` entries ("NAME=value") added; an
// entry replaces the variable of the same name.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& env) {
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& given : env) replaced = replaced || given.rfind(name, 0) == 0;
    if (!replaced) envStore.push_back(entry);
  }
  for (const std::string& e : env) envStore.push_back(e);
  return envStore;
}

// `env` entries ("NAME=value") are added to the test's own environment;
// `input` becomes standard input (empty: /dev/null). `cwd` (optional) is the
// folder the program starts in.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env = {}, const std::string& input = "",
                                const std::string& cwd = "") {
  ProgramResult r;
  std::string outName = "/tmp/zanth_run_out_XXXXXX";
  std::string errName = "/tmp/zanth_run_err_XXXXXX";
  std::string inName = "/tmp/zanth_run_in_XXXXXX";
  const platform::FileDescriptor outFd = platform::CreateUniqueFile(outName);
  const platform::FileDescriptor errFd = platform::CreateUniqueFile(errName);
  const platform::FileDescriptor inFd = platform::CreateUniqueFile(inName);
  if (!outFd || !errFd || !inFd) return r;
  // Written at offset 0, the position stays at the start for the program.
  if (platform::WriteAt(inFd.get(), input.data(), input.size(), 0) != input.size()) return r;

  std::vector<std::string> envStore = EnvironmentWith(env);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input.empty()) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  else posix_spawn_file_actions_adddup2(&actions, inFd.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, outFd.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, errFd.get(), 2);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  r.out = ReadWholeFile(outName);
  r.err = ReadWholeFile(errName);
  std::remove(outName.c_str());
  std::remove(errName.c_str());
  std::remove(inName.c_str());
  return r;
}

// A program left running while the test works with it (a window to click
// on): started like RunProgram, with standard input from /dev/null and
// standard error into `errorFile` (empty: /dev/null). Killed when the object
// goes while it still runs.
class RunningProgram {
 public:
  RunningProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env = {}, const std::string& cwd = "",
                 const std::string& errorFile = "") {
    std::vector<std::string> envStore = EnvironmentWith(env);
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.empty() ? "/dev/null" : errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  ~RunningProgram() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  // True once the program has ended (its exit code in exitCode(), -1 when it
  // did not end normally); waits at most timeoutMs for it.
  bool Ended(int timeoutMs = 0) {
    for (int waited = 0; pid_ > 0 && !ended_; waited += 10) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      if (waited >= timeoutMs) break;
      usleep(10000);
    }
    return ended_;
  }
  int exitCode() const { return exitCode_; }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int exitCode_ = -1;
};

// Runs the program with files limited to `limitKiB` KiB, as on a full disk:
// writes past the limit fail (the signal that would end the program instead
// is ignored, and an ignored signal stays ignored across exec).
inline ProgramResult RunWithFileSizeLimit(const std::string& program, const std::vector<std::string>& args,
                                          unsigned limitKiB, const std::vector<std::string>& env = {}) {
  std::vector<std::string> shellArgs{"-c", "trap '' XFSZ; ulimit -f " + std::to_string(limitKiB) + "; exec \"$0\" \"$@\"",
                                     program};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  return RunProgram("/bin/bash", shellArgs, env);
}

inline void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  const std::string s = ReadWholeFile(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace zthtest
