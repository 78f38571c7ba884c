#ifndef DICTUMIX_RUNTIME_TERMINAL_TERMINAL_MODES_H_
#define DICTUMIX_RUNTIME_TERMINAL_TERMINAL_MODES_H_

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace dictumix {

enum class RawMode {
  kAnswer,  // no line editing, no echo, a read returns what has come: the cursor query's answer
  kKey,     // no line editing, no echo, one byte a read, the interrupt and flow-control
            // keys plain keys; keys typed before it are discarded
};

// The input terminal's modes: those it had at start, and whether the
// program has changed them. Raw mode is entered and left here only.
class TerminalModes {
 public:
  // Raw mode is never entered when `fd` is no terminal.
  explicit TerminalModes(int fd);
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  // False, the start modes in force, when there are none or it refuses.
  bool EnterRawMode(RawMode mode);
  // Safe to call twice. Async-signal-safe.
  void LeaveRawMode() noexcept;
  bool InRawMode() const { return raw_ != 0; }
  // Start modes for the stop; raw mode kept for ResumeAfterStop.
  // Async-signal-safe.
  void SuspendForStop() noexcept;
  // Async-signal-safe.
  void ResumeAfterStop() noexcept;

  // The controlling terminal, or the privilege for any, and the system
  // allows it at all (dev.tty.legacy_tiocsti).
  bool CanHandBack() const;
  // Puts `bytes` back into the input, in order, without echo (they were
  // shown as typed). Call out of raw mode; stops at the first byte refused.
  void HandBack(std::string_view bytes);

 private:
  int fd_;
  bool haveStart_ = false;
  termios start_{};
  termios current_{};  // the raw mode in force
  // Set before the terminal is changed and cleared after it is put back, so
  // that a signal between the two puts it back too.
  volatile sig_atomic_t raw_ = 0;
};

// Changing the modes or reading would then stop the process; false for a
// terminal that is not the controlling one.
bool InBackground(int fd);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_TERMINAL_MODES_H_
