#ifndef DICTUMIX_TESTS_SUPPORT_RAISED_FAILURE_H_
#define DICTUMIX_TESTS_SUPPORT_RAISED_FAILURE_H_

#include <functional>
#include <optional>

#include "runtime/run_time_error.h"

namespace dictumix::testing {

// The failure `operation` raises, if any.
std::optional<RunTimeError> Raised(const std::function<void()>& operation);

// The number of the failure `operation` raises; 0 when it raises none.
int FailureOf(const std::function<void()>& operation);

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_RAISED_FAILURE_H_
