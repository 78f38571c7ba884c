#ifndef DICTUMIX_RUNTIME_TERMINAL_TERMINAL_MODES_H_
#define DICTUMIX_RUNTIME_TERMINAL_TERMINAL_MODES_H_

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace dictumix {

// The kinds of raw mode the terminal uses on its input.
enum class RawMode {
  kAnswer,  // no line editing, no echo, a read returns what has come: the cursor query's answer
  kKey,     // no line editing, no echo, one byte a read, the interrupt and flow-control
            // keys plain keys; keys typed before it are discarded
};

// The input terminal's modes: those it had at start, and whether the
// program has changed them. Raw mode is entered and left here only.
class TerminalModes {
 public:
  // Takes the start modes of `fd` when it is a terminal; otherwise raw
  // mode is never entered.
  explicit TerminalModes(int fd);
  // Leaves raw mode.
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  // Puts the terminal in `mode` (from the start modes or from another raw
  // mode). False, with the start modes in force, when there are no start
  // modes or the terminal refuses.
  bool EnterRawMode(RawMode mode);
  // Gives the terminal back its start modes when raw mode is in force;
  // nothing otherwise, so it is safe to call twice. Async-signal-safe.
  void LeaveRawMode() noexcept;
  bool InRawMode() const { return raw_ != 0; }
  // The process is about to stop: the terminal gets its start modes, while
  // raw mode stays in force for ResumeAfterStop. Async-signal-safe.
  void SuspendForStop() noexcept;
  // The process goes on after a stop: the raw mode in force is taken up
  // again. Async-signal-safe.
  void ResumeAfterStop() noexcept;

  // Whether this process may put bytes back into the terminal's input: the
  // terminal is its controlling terminal or it holds the privilege for any,
  // and the system allows it at all (dev.tty.legacy_tiocsti).
  bool CanHandBack() const;
  // Puts `bytes` back into the terminal's input, in order, as if typed in
  // the start modes but without echo (keys typed ahead were shown as they
  // were typed), then gives the terminal its start modes. Call out of raw
  // mode. Stops at the first byte the terminal refuses.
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

// Whether the process is in the background of the terminal `fd` controls:
// changing the terminal's modes or reading it would stop it. A terminal
// that is not the controlling one has no such rule: false.
bool InBackground(int fd);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_TERMINAL_MODES_H_
