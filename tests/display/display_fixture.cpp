/*
 * Runs zthdump on one file through the shell and returns its exit code, or -1 if it did not exit
 * normally.
 */
#include "tests/display/display_fixture.h"

#include <sys/wait.h>

int RunZthdump(const std::string& file, const std::string& outDir) {
  const std::string command = std::string(ZTHDUMP_PATH) + " '" + file + "' '" + outDir + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
