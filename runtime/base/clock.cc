/*
 * Joins seconds and nanoseconds into one count, dropping any part of a millisecond.
 */
#include "runtime/base/clock.h"

#include <time.h>

namespace dictumix {

long long MillisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace dictumix
