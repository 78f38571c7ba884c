/*
 * Runs an operation and reduces how it ended to a value a test can compare: the caught
 * RunTimeError, its number or a child's exit status. NumberInUse goes through FailureOf, which
 * goes through Raised.
 */
#include "tests/support/raised_failure.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dictumix::testing {

std::optional<RunTimeError> Raised(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunTimeError& error) {
    return error;
  }
  return std::nullopt;
}

int FailureOf(const std::function<void()>& operation) {
  const std::optional<RunTimeError> error = Raised(operation);
  return error ? error->Number() : 0;
}

int InChild(const std::function<int()>& body, bool unprivileged) {
  const pid_t child = fork();
  if (child == 0) {
    int status = 0;
    // The user id changes last: without root's privileges the calls on the groups would be
    // refused.
    if (unprivileged && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                         setresuid(65534, 65534, 65534) != 0)) {
      _exit(250);
    }
    try {
      status = body();
    } catch (const RunTimeError& error) {
      status = error.Number();
    } catch (...) {
      status = 251;
    }
    // _exit skips the exit handlers and the stdio buffers the fork copied from the test process.
    _exit(status);
  }
  int status = 0;
  // A child ended by a signal gives -1, as a failed fork does.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool NumberInUse(SequentialFiles& files, int number) {
  // A directory is refused as no file (75) once the number is found free.
  return FailureOf([&] { files.OpenInput(Text("/"), number); }) == failure::kFileAlreadyOpen;
}

}  // namespace dictumix::testing
