#ifndef DICTUMIX_TESTS_SUPPORT_RAISED_FAILURE_H_
#define DICTUMIX_TESTS_SUPPORT_RAISED_FAILURE_H_

#include <functional>
#include <optional>

#include "runtime/errors/run_time_error.h"
#include "runtime/files/sequential_files.h"

namespace dictumix::testing {

// The failure `operation` raises, if any.
std::optional<RunTimeError> Raised(const std::function<void()>& operation);

// The number of the failure `operation` raises; 0 when it raises none.
int FailureOf(const std::function<void()>& operation);

// Runs `body` in a forked child and gives its exit status; a RunTimeError
// escaping the body exits with its failure number. With `unprivileged` the
// child first becomes the user and group 65534, whom permissions bind.
int InChild(const std::function<int()>& body, bool unprivileged = false);

// True when `files` holds a file under `number`: opening another there is
// refused as a number in use (55). Nothing is opened either way.
bool NumberInUse(SequentialFiles& files, int number);

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_RAISED_FAILURE_H_
