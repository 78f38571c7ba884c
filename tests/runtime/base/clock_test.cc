#include "runtime/base/clock.h"

#include <time.h>

#include <gtest/gtest.h>

namespace dictumix {
namespace {

long long MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The clock is the monotonic one, in milliseconds: read between two
// readings of the system's monotonic clock, it lies between them.
TEST(ClockTest, ReadsTheMonotonicClockInMilliseconds) {
  for (int round = 0; round < 100; ++round) {
    const long long before = MonotonicMilliseconds();
    const long long now = MillisecondsNow();
    const long long after = MonotonicMilliseconds();
    ASSERT_LE(before, now);
    ASSERT_LE(now, after);
  }
}

}  // namespace
}  // namespace dictumix
