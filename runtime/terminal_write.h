#ifndef DICTUMIX_RUNTIME_TERMINAL_WRITE_H_
#define DICTUMIX_RUNTIME_TERMINAL_WRITE_H_

#include <cstddef>

namespace dictumix {

// The terminal layer's own write loop, for its output whether a terminal or
// redirected. Writes all `length` bytes of `bytes` to `fd`, through interruptions,
// partial writes and a descriptor left non-blocking (it waits until the
// descriptor takes more). Returns 0, or the error that stopped it
// (kShortWrite for a write that took nothing without naming one). Uses only
// async-signal-safe calls, so a signal handler may call it.
int WriteWholeBufferToTerminal(int fd, const char* bytes, std::size_t length) noexcept;

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_WRITE_H_
