#include "tests/support/raised_failure.h"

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

}  // namespace dictumix::testing
