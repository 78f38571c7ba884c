#ifndef DICTUMIX_RUNTIME_BASE_CLOCK_H_
#define DICTUMIX_RUNTIME_BASE_CLOCK_H_

namespace dictumix {

// The milliseconds of the monotonic clock, from an unspecified start: for
// deadlines and waits only, never for the time of day.
long long MillisecondsNow();

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_CLOCK_H_
