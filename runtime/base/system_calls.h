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

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null
// (reading for 0, writing for 1 and 2), so that no file the run opens
// later takes a standard stream's number. False when one of them stays
// closed (no /dev/null to open).
bool OpenClosedStandardStreams() noexcept;

// open(path, flags, 0666): the new descriptor, or -1 with errno set.
int OpenRetrying(const char* path, int flags) noexcept;
// openat(directory, name, flags, 0666): the new descriptor, or -1 with
// errno set.
int OpenAtRetrying(int directory, const char* name, int flags) noexcept;
// read(fd, buffer, size): the bytes read (0 at the end), or -1 with errno
// set. Inline, as it is called for every fill of a buffer.
inline ssize_t ReadRetrying(int fd, char* buffer, std::size_t size) noexcept {
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}
// Cuts the file `fd` to `length` bytes: 0, or the error value.
int CutRetrying(int fd, off_t length) noexcept;
// Closes `fd`: 0, or the error value. An interrupted close has closed the
// descriptor all the same, so it is not retried.
int CloseDescriptor(int fd) noexcept;

// How WriteWhole treats a descriptor that takes less than it is given:
// the one place where writers differ, each as its device needs. A
// terminal's descriptor is shared with the shell and any other program on
// it, one of which may leave it non-blocking, so the terminal waits for
// room (poll) instead of failing on EAGAIN, and goes on after a part
// taken. A character device opened as a file must take each record whole:
// a device that takes a part is failing, and the rest of the record must
// not follow as if it were a record of its own. A regular file or a pipe
// goes on after a part taken and fails on EAGAIN: the file layer opens it
// blocking, so the system refusing to wait is a failure of the write.
struct WritePolicy {
  bool waitForRoom = false;  // EAGAIN: wait until the descriptor takes bytes again
  bool wholeWrites = false;  // a write that takes only a part is a failure
};

// The policy for a regular file or a pipe opened by the file layer.
inline constexpr WritePolicy kFileWrites{};
// The policy for a character device opened by the file layer.
inline constexpr WritePolicy kDeviceWrites{.waitForRoom = false, .wholeWrites = true};
// The policy for the terminal's own descriptors.
inline constexpr WritePolicy kTerminalWrites{.waitForRoom = true, .wholeWrites = false};

// The error value for a write that the system took only in part without
// naming an error: a full disk for a file, a failing device for a device.
inline constexpr int kShortWrite = 0;

// What became of a WriteWhole.
struct WriteResult {
  std::size_t taken = 0;  // the bytes the descriptor took, from the first on
  bool complete = true;   // it took them all
  int error = 0;          // when not complete: the errno value, or kShortWrite
};

// Writes all of `bytes` to `fd` in as few writes as the descriptor allows,
// as `policy` says; stops at the first error.
WriteResult WriteWhole(int fd, std::string_view bytes, WritePolicy policy) noexcept;

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_SYSTEM_CALLS_H_
