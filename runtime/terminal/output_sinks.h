#ifndef DICTUMIX_RUNTIME_TERMINAL_OUTPUT_SINKS_H_
#define DICTUMIX_RUNTIME_TERMINAL_OUTPUT_SINKS_H_

#include <optional>
#include <string>
#include <string_view>

#include "runtime/console/console.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix {

class ScreenRenderer;
class TerminalSignals;

// Whether `fd` is a pipe, a FIFO or a socket: a write to it without a reader
// raises SIGPIPE, so the writer holds SIGPIPE back around it.
bool IsPipeOrSocket(int fd);

// Writes the console's bytes to a descriptor that shows no console model: a
// file, a pipe, or a plain terminal (TERM=dumb). A refused write is kept as
// the console's failure (a full disk 61, a pipe without a reader 75, a
// failing device 57) instead of raised, and nothing more is written: the
// run goes on to complete its files and then ends with it. Never the end
// of the process by SIGPIPE.
class DescriptorSink : public ByteSink {
 public:
  // Writes to `fd`; with `translate` (a plain terminal) code page 437 goes
  // out as UTF-8 glyphs, BEL, TAB, LF and CR as they are, and VT and FF,
  // which a plain terminal cannot do, as a new line.
  DescriptorSink(int fd, bool translate);

  // Writes all of `bytes`, unless a write failed before; a refused write
  // is kept (Failure), not raised.
  void Write(std::string_view bytes) override;
  // The failure of the write the descriptor refused, or null while none has.
  const RunTimeError* Failure() const { return failure_ ? &*failure_ : nullptr; }

 private:
  int fd_;
  std::optional<RunTimeError> failure_;
  bool translate_;      // a plain terminal: code page 437 shown as UTF-8
  bool pipe_ = false;   // a pipe or socket: SIGPIPE held back around a write
  bool device_ = false; // a character device: its failure is a device's
  std::string glyphs_;  // the translated bytes of one write
};

// Writes the renderer's bytes to the terminal. A refused write is kept as
// the console's failure, as DescriptorSink keeps it. A stop waits until the bytes of one
// operation are all written, so that it never splits a sequence; after a
// stop the terminal first gets the drawing's modes back.
class ScreenSink : public ByteSink {
 public:
  // Writes to the terminal on `fd`, whose stops and continues `signals` tells.
  ScreenSink(int fd, TerminalSignals& signals);

  // The renderer whose bytes this sink takes, for its resumption bytes.
  void Serve(const ScreenRenderer& renderer) { renderer_ = &renderer; }

  // Writes all of `bytes`, after the resumption bytes when the process has
  // gone on after a stop, unless a write failed before; a refused write is
  // kept (Failure), not raised.
  void Write(std::string_view bytes) override;
  // The failure of the write the terminal refused, or null while none has.
  const RunTimeError* Failure() const { return failure_ ? &*failure_ : nullptr; }

 private:
  int fd_;
  std::optional<RunTimeError> failure_;
  TerminalSignals& signals_;
  const ScreenRenderer* renderer_ = nullptr;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_OUTPUT_SINKS_H_
