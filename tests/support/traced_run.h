#ifndef DICTUMIX_TESTS_SUPPORT_TRACED_RUN_H_
#define DICTUMIX_TESTS_SUPPORT_TRACED_RUN_H_

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace dictumix::testing {

// A system call at its entry, the process stopped there.
struct CallEntry {
  pid_t pid = 0;
  long number = -1;                       // SYS_...
  std::array<std::uint64_t, 6> arguments{};
};

// What becomes of a system call at its entry: made, refused with `error`
// (never made: the process sees -1 and that errno), or the process killed
// by SIGKILL before it is made.
struct CallFate {
  enum Kind { kMade, kRefused, kKilled } kind = kMade;
  int error = 0;
};

// Runs `command` (its first word looked up on PATH) in the current
// directory as RunCommandLine does, but traced: `atEntry` is called at the
// entry of every system call the process makes after its exec, with the
// process held there until it returns, so the test may change the world
// at that very moment, look at the process, and say what becomes of the
// call. Signals the process gets are delivered to it as usual. `environment`
// as for RunCommandLine. The program must not start other processes.
RunResult RunTraced(const std::vector<std::string>& command,
                    const std::function<CallFate(const CallEntry&)>& atEntry,
                    const std::vector<std::string>& environment = {});

// The NUL-terminated string at `address` in the memory of the held process
// `pid` (at most 4096 bytes); "" when it cannot be read.
std::string StringAt(pid_t pid, std::uint64_t address);

// What the descriptor `fd` of the process `pid` names (/proc/PID/fd/FD);
// "" for none.
std::string DescriptorTarget(pid_t pid, int fd);

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_TRACED_RUN_H_
