#ifndef DICTUMIX_TESTS_SUPPORT_STRACE_LOG_H_
#define DICTUMIX_TESTS_SUPPORT_STRACE_LOG_H_

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace dictumix::testing {

// The system calls of a run and how often each is made, from an strace -f
// log (one call per line, the process id first).
std::map<std::string, int> CallsIn(const std::string& log);

// The system calls that change a file's bytes, length, name, mode or
// owner, make or remove a name, or open, close or duplicate a descriptor
// (and so take or drop a lock): the calls a crash test kills a run at, as
// nothing on disk changes between two of them.
extern const std::set<std::string> kChangingCalls;

// `command` under strace -f, its log to `log`, with `action` ("signal=KILL",
// "error=EIO") injected at the `when`-th call of `call` alone.
std::vector<std::string> Injecting(const std::string& call, const std::string& action, int when,
                                   const std::vector<std::string>& command, const std::string& log = "/dev/null");

// Kills `command` under strace on entry to the n-th call of each call of
// `calls` (the counts of a traced run) that kChangingCalls holds, for n =
// 1, 2, ... until a run gets through, up to twice the count and 5 more (the
// random names of temporary files make some counts vary). Before each run
// `layOut` makes the run's files in a fresh scratch directory; after it
// `look` judges what the run left there, given its result and where it was
// killed ("killed at CALL N"). A call that no run gets past fails the test,
// named with `label`.
void KillAtEachChangingCall(const std::map<std::string, int>& calls, const std::vector<std::string>& command,
                            const std::function<void()>& layOut,
                            const std::function<void(const RunResult&, const std::string&)>& look,
                            const std::string& label);

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_STRACE_LOG_H_
