/*
 * Counts the system calls in an strace log and reruns a command so that strace kills it at one
 * chosen call after another. Counts like those from CallsIn bound how far KillAtEachChangingCall
 * goes, and Injecting builds the command line for each run.
 */
#include "tests/support/strace_log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

namespace dictumix::testing {

std::map<std::string, int> CallsIn(const std::string& log) {
  std::map<std::string, int> calls;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    // Skips the process id and its padding: "12  openat(3" gives openat. Lines with no
    // parenthesis, such as an exit notice, are not counted.
    const std::size_t start = line.find_first_not_of(' ', line.find(' '));
    const std::size_t open = line.find('(', start);
    if (start == std::string::npos || open == std::string::npos) continue;
    ++calls[line.substr(start, open - start)];
  }
  return calls;
}

const std::set<std::string> kChangingCalls = {
    "open",     "openat",   "openat2",  "creat",     "close",    "close_range", "write",    "writev",
    "pwrite64", "pwritev",  "pwritev2", "ftruncate", "truncate", "rename",      "renameat", "renameat2",
    "unlink",   "unlinkat", "link",     "linkat",    "symlink",  "symlinkat",   "fchown",   "fchownat",
    "chown",    "lchown",   "fchmod",   "fchmodat",  "chmod",    "flock",       "fcntl",    "dup2",
    "dup3",     "mkdir",    "mkdirat",  "fsync",     "fdatasync", "fallocate"};

std::vector<std::string> Injecting(const std::string& call, const std::string& action, int when,
                                   const std::vector<std::string>& command, const std::string& log) {
  std::vector<std::string> traced = {"strace", "-f", "-o", log, "-e", "trace=" + call, "-e",
                                     "inject=" + call + ":" + action + ":when=" + std::to_string(when)};
  traced.insert(traced.end(), command.begin(), command.end());
  return traced;
}

void KillAtEachChangingCall(const std::map<std::string, int>& calls, const std::vector<std::string>& command,
                            const std::function<void()>& layOut,
                            const std::function<void(const RunResult&, const std::string&)>& look,
                            const std::string& label) {
  for (const auto& [call, count] : calls) {
    if (kChangingCalls.count(call) == 0) continue;
    bool through = false;
    // A count of 3 allows n from 1 to 11; the loop stops after the first run that was not killed.
    for (int n = 1; n <= 2 * count + 5 && !through; ++n) {
      // Made anew for each n, so that no run starts from what a killed one left.
      ScratchDirectory directory;
      layOut();
      // LeakSanitizer cannot work in a process that is already traced.
      const RunResult run = RunCommandLine(Injecting(call, "signal=KILL", n, command), {"ASAN_OPTIONS=detect_leaks=0"});
      look(run, "killed at " + call + " " + std::to_string(n));
      // SIGKILL is 9, so status 137 means killed; any other status counts as getting through, even
      // a failing one, which is left to `look` to judge.
      through = run.exitStatus != 128 + SIGKILL;
    }
    EXPECT_TRUE(through) << label << ": no run got past every " << call;
  }
}

}  // namespace dictumix::testing
