#ifndef DICTUMIX_RUNTIME_BASE_SYSTEM_CALLS_H_
#define DICTUMIX_RUNTIME_BASE_SYSTEM_CALLS_H_

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace dictumix {

// The system calls of the file layer and the terminal, each carried through
// an interrupting signal (EINTR) so that no caller sees one. Every function
// here uses only async-signal-safe calls and throws nothing, so a signal
// handler may use them too.

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, so
// that no file the run opens takes a standard stream's number. False when
// one stays closed.
bool OpenClosedStandardStreams() noexcept;

// open(path, flags, 0666), -1 with errno set.
int OpenRetrying(const char* path, int flags) noexcept;
int OpenAtRetrying(int directory, const char* name, int flags) noexcept;
// Inline, as it is called for every fill of a buffer.
inline ssize_t ReadRetrying(int fd, char* buffer, std::size_t size) noexcept {
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}
// 0, or the error value.
int CutRetrying(int fd, off_t length) noexcept;
// 0, or the error value. An interrupted close has closed the descriptor
// all the same, so it is not retried.
int CloseDescriptor(int fd) noexcept;

// How WriteWhole treats a descriptor that takes less than it is given. The
// terminal's descriptor is shared with the shell, which may leave it
// non-blocking, so it waits for room on EAGAIN. A device that takes part of
// a record is failing: the rest must not follow as a record of its own. A
// file or pipe is opened blocking, so EAGAIN there is a failure.
struct WritePolicy {
  bool waitForRoom = false;  // EAGAIN: wait until the descriptor takes bytes again
  bool wholeWrites = false;  // a write that takes only a part is a failure
};

inline constexpr WritePolicy kFileWrites{};
inline constexpr WritePolicy kDeviceWrites{.waitForRoom = false, .wholeWrites = true};
inline constexpr WritePolicy kTerminalWrites{.waitForRoom = true, .wholeWrites = false};

// The error value for a write that the system took only in part without
// naming an error: a full disk for a file, a failing device for a device.
inline constexpr int kShortWrite = 0;

struct WriteResult {
  std::size_t taken = 0;
  bool complete = true;
  int error = 0;          // when not complete: the errno value, or kShortWrite
};

// Stops at the first error.
WriteResult WriteWhole(int fd, std::string_view bytes, WritePolicy policy) noexcept;

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_SYSTEM_CALLS_H_
